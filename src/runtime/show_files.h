// show_files.h - show files as the programs use them: the default show
// they carry inside them (shows/default.toml, embedded by the build), and
// a file named on the command line, read against the engine's kinds.
//
//   static ShowTable table;
//   ShowFilePlaces places;
//   ShowFileError error;
//   const ReadResult r = read_show(path, &table, &places, &error);
//   if (!r.ok) message_and_exit(r.message);     // outside --dev
//   set_show_to_play(&table);                   // runtime/show.h
//
// read_default_show reads the embedded file; its messages name it
// "shows/default.toml".
#pragma once

#include <string>

#include "platform/message.h"
#include "timeline/show_file.h"
#include "timeline/show_table.h"

extern const char kDefaultShowFile[];
constexpr const char* kDefaultShowName = "shows/default.toml";

// The registry of effects/kinds.h as the reader wants it.
ShowKinds engine_kinds();

ReadResult read_show(const char* path, ShowTable* table, ShowFilePlaces* places, ShowFileError* error);
ReadResult read_default_show(ShowTable* table, ShowFilePlaces* places, ShowFileError* error);

// The default show as the programs play it: the embedded file, read once.
// A fault in it (a build from a broken file) ends the program.
const ShowTable& default_show_file_table();

// A show file given on a command line, for a program to play: the text is
// read first (before the program enters its data directory), then read as
// a show there, and becomes the show to play (set_show_to_play). The
// table lives to the end of the process.
//
// Its tracks' files lie beside it: `track_folder` names that folder as
// the program can open it after entering the data directory.
//
//   std::string text;
//   exit_on_failure(read_show_bytes(path, &text));
//   const std::string folder = show_folder_of(show_path_from_here(path));
//   chdir(data_dir);
//   exit_on_failure(play_show_text(text, path, folder.c_str()));
ReadResult play_show_text(const std::string& text, const char* file_name, const char* track_folder = nullptr);

// The path as it names the file from anywhere: a relative one joined to
// the working directory.
std::string show_path_from_here(const std::string& path);
// The folder of a path: "." for a bare name.
std::string show_folder_of(const std::string& path);
