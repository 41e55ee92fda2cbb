// owned.h - what the inspector loads, freed on every way out.
//
//   const OwnedScene loaded;
//   const ReadResult read = load_scene_checked(loaded.get(), "SCENA1");
//   OwnedImage picture;
//   load_jpeg(&picture.image, "a.jpg", IMAGE_CANVAS32);
//
// The show keeps its scenes and pictures to the end of the process; the
// inspector reads one file after another and frees each, also when a reader
// refused it part way (free_scene, image_release, canvas_release). A
// scene's depth buffer goes with it: the inspector shares it with no other
// scene.
#pragma once

#include <memory>

#include "display/canvas.h"
#include "display/image.h"
#include "scene/scene.h"
#include "render/zbuffer.h"

class OwnedScene {
public:
    OwnedScene() = default;
    ~OwnedScene() {
        free_scene(scene_.get());
        delete scene_->zbuffer;
    }
    OwnedScene(const OwnedScene&) = delete;
    OwnedScene& operator=(const OwnedScene&) = delete;

    Scene* get() const { return scene_.get(); }
    Scene* operator->() const { return scene_.get(); }

private:
    std::unique_ptr<Scene> scene_ = std::make_unique<Scene>();
};

struct OwnedImage {
    Image image;
    OwnedImage() = default;
    ~OwnedImage() { image_release(&image); }
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;
};

struct OwnedCanvas {
    Canvas canvas;
    OwnedCanvas(int width, int height) { canvas_allocate(&canvas, width, height); }
    ~OwnedCanvas() { canvas_release(&canvas); }
    OwnedCanvas(const OwnedCanvas&) = delete;
    OwnedCanvas& operator=(const OwnedCanvas&) = delete;
};
