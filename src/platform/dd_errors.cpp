/*
 * Maps display result codes to their names through one constant table, and turns a failed set-up
 * call into a fatal message. report_dd() lets success pass, asks dd_error_name() for the name of
 * any other code, and hands the finished text to message_and_exit(). dd_error_entry() exposes the
 * same table by position. The table is fixed at compile time and nothing here writes to it, so
 * lookups depend on no earlier call.
 */
#include "platform/dd_errors.h"

#include <string>

#include "platform/message.h"

namespace {

// The five generic COM results first, then the display facility's codes.
const DisplayErrorName kNames[kDisplayErrorNameCount] = {
    {static_cast<DisplayResult>(0x80004005u), "DDERR_GENERIC"},
    {static_cast<DisplayResult>(0x80004001u), "DDERR_UNSUPPORTED"},
    {static_cast<DisplayResult>(0x8007000Eu), "DDERR_OUTOFMEMORY"},
    {static_cast<DisplayResult>(0x80070057u), "DDERR_INVALIDPARAMS"},
    {static_cast<DisplayResult>(0x800401F0u), "DDERR_NOTINITIALIZED"},
    {dd_facility_code(5), "DDERR_ALREADYINITIALIZED"},
    {dd_facility_code(10), "DDERR_CANNOTATTACHSURFACE"},
    {dd_facility_code(20), "DDERR_CANNOTDETACHSURFACE"},
    {dd_facility_code(40), "DDERR_CURRENTLYNOTAVAIL"},
    {dd_facility_code(55), "DDERR_EXCEPTION"},
    {dd_facility_code(90), "DDERR_HEIGHTALIGN"},
    {dd_facility_code(95), "DDERR_INCOMPATIBLEPRIMARY"},
    {dd_facility_code(100), "DDERR_INVALIDCAPS"},
    {dd_facility_code(110), "DDERR_INVALIDCLIPLIST"},
    {dd_facility_code(120), "DDERR_INVALIDMODE"},
    {dd_facility_code(130), "DDERR_INVALIDOBJECT"},
    {dd_facility_code(145), "DDERR_INVALIDPIXELFORMAT"},
    {dd_facility_code(150), "DDERR_INVALIDRECT"},
    {dd_facility_code(160), "DDERR_LOCKEDSURFACES"},
    {dd_facility_code(170), "DDERR_NO3D"},
    {dd_facility_code(180), "DDERR_NOALPHAHW"},
    {dd_facility_code(205), "DDERR_NOCLIPLIST"},
    {dd_facility_code(210), "DDERR_NOCOLORCONVHW"},
    {dd_facility_code(212), "DDERR_NOCOOPERATIVELEVELSET"},
    {dd_facility_code(215), "DDERR_NOCOLORKEY"},
    {dd_facility_code(220), "DDERR_NOCOLORKEYHW"},
    {dd_facility_code(222), "DDERR_NODIRECTDRAWSUPPORT"},
    {dd_facility_code(225), "DDERR_NOEXCLUSIVEMODE"},
    {dd_facility_code(230), "DDERR_NOFLIPHW"},
    {dd_facility_code(240), "DDERR_NOGDI"},
    {dd_facility_code(250), "DDERR_NOMIRRORHW"},
    {dd_facility_code(255), "DDERR_NOTFOUND"},
    {dd_facility_code(260), "DDERR_NOOVERLAYHW"},
    {dd_facility_code(270), "DDERR_OVERLAPPINGRECTS"},
    {dd_facility_code(280), "DDERR_NORASTEROPHW"},
    {dd_facility_code(290), "DDERR_NOROTATIONHW"},
    {dd_facility_code(310), "DDERR_NOSTRETCHHW"},
    {dd_facility_code(316), "DDERR_NOT4BITCOLOR"},
    {dd_facility_code(317), "DDERR_NOT4BITCOLORINDEX"},
    {dd_facility_code(320), "DDERR_NOT8BITCOLOR"},
    {dd_facility_code(330), "DDERR_NOTEXTUREHW"},
    {dd_facility_code(335), "DDERR_NOVSYNCHW"},
    {dd_facility_code(340), "DDERR_NOZBUFFERHW"},
    {dd_facility_code(350), "DDERR_NOZOVERLAYHW"},
    {dd_facility_code(360), "DDERR_OUTOFCAPS"},
    {dd_facility_code(380), "DDERR_OUTOFVIDEOMEMORY"},
    {dd_facility_code(382), "DDERR_OVERLAYCANTCLIP"},
    {dd_facility_code(384), "DDERR_OVERLAYCOLORKEYONLYONEACTIVE"},
    {dd_facility_code(387), "DDERR_PALETTEBUSY"},
    {dd_facility_code(400), "DDERR_COLORKEYNOTSET"},
    {dd_facility_code(410), "DDERR_SURFACEALREADYATTACHED"},
    {dd_facility_code(420), "DDERR_SURFACEALREADYDEPENDENT"},
    {dd_facility_code(430), "DDERR_SURFACEBUSY"},
    {dd_facility_code(435), "DDERR_CANTLOCKSURFACE"},
    {dd_facility_code(440), "DDERR_SURFACEISOBSCURED"},
    {dd_facility_code(450), "DDERR_SURFACELOST"},
    {dd_facility_code(460), "DDERR_SURFACENOTATTACHED"},
    {dd_facility_code(470), "DDERR_TOOBIGHEIGHT"},
    {dd_facility_code(480), "DDERR_TOOBIGSIZE"},
    {dd_facility_code(490), "DDERR_TOOBIGWIDTH"},
    {dd_facility_code(510), "DDERR_UNSUPPORTEDFORMAT"},
    {dd_facility_code(520), "DDERR_UNSUPPORTEDMASK"},
    {dd_facility_code(521), "DDERR_INVALIDSTREAM"},
    {dd_facility_code(537), "DDERR_VERTICALBLANKINPROGRESS"},
    {dd_facility_code(540), "DDERR_WASSTILLDRAWING"},
    {dd_facility_code(560), "DDERR_XALIGN"},
    {dd_facility_code(561), "DDERR_INVALIDDIRECTDRAWGUID"},
    {dd_facility_code(562), "DDERR_DIRECTDRAWALREADYCREATED"},
    {dd_facility_code(563), "DDERR_NODIRECTDRAWHW"},
    {dd_facility_code(564), "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {dd_facility_code(565), "DDERR_NOEMULATION"},
    {dd_facility_code(566), "DDERR_REGIONTOOSMALL"},
    {dd_facility_code(567), "DDERR_CLIPPERISUSINGHWND"},
    {dd_facility_code(568), "DDERR_NOCLIPPERATTACHED"},
    {dd_facility_code(569), "DDERR_NOHWND"},
    {dd_facility_code(570), "DDERR_HWNDSUBCLASSED"},
    {dd_facility_code(571), "DDERR_HWNDALREADYSET"},
    {dd_facility_code(572), "DDERR_NOPALETTEATTACHED"},
    {dd_facility_code(573), "DDERR_NOPALETTEHW"},
    {dd_facility_code(574), "DDERR_BLTFASTCANTCLIP"},
    {dd_facility_code(575), "DDERR_NOBLTHW"},
    {dd_facility_code(576), "DDERR_NODDROPSHW"},
    {dd_facility_code(577), "DDERR_OVERLAYNOTVISIBLE"},
    {dd_facility_code(578), "DDERR_NOOVERLAYDEST"},
    {dd_facility_code(579), "DDERR_INVALIDPOSITION"},
    {dd_facility_code(580), "DDERR_NOTAOVERLAYSURFACE"},
    {dd_facility_code(581), "DDERR_EXCLUSIVEMODEALREADYSET"},
    {dd_facility_code(582), "DDERR_NOTFLIPPABLE"},
    {dd_facility_code(583), "DDERR_CANTDUPLICATE"},
    {dd_facility_code(584), "DDERR_NOTLOCKED"},
    {dd_facility_code(585), "DDERR_CANTCREATEDC"},
    {dd_facility_code(586), "DDERR_NODC"},
    {dd_facility_code(587), "DDERR_WRONGMODE"},
    {dd_facility_code(588), "DDERR_IMPLICITLYCREATED"},
    {dd_facility_code(589), "DDERR_NOTPALETTIZED"},
    {dd_facility_code(590), "DDERR_UNSUPPORTEDMODE"},
    {dd_facility_code(591), "DDERR_NOMIPMAPHW"},
    {dd_facility_code(592), "DDERR_INVALIDSURFACETYPE"},
    {dd_facility_code(600), "DDERR_NOOPTIMIZEHW"},
    {dd_facility_code(601), "DDERR_NOTLOADED"},
    {dd_facility_code(602), "DDERR_NOFOCUSWINDOW"},
    {dd_facility_code(620), "DDERR_DCALREADYCREATED"},
    {dd_facility_code(630), "DDERR_NONONLOCALVIDMEM"},
    {dd_facility_code(640), "DDERR_CANTPAGELOCK"},
    {dd_facility_code(660), "DDERR_CANTPAGEUNLOCK"},
    {dd_facility_code(680), "DDERR_NOTPAGELOCKED"},
    {dd_facility_code(690), "DDERR_MOREDATA"},
    {dd_facility_code(691), "DDERR_EXPIRED"},
    {dd_facility_code(695), "DDERR_VIDEONOTACTIVE"},
    {dd_facility_code(699), "DDERR_DEVICEDOESNTOWNSURFACE"},
};

}  // namespace

// The index is not checked, so the caller must keep n within 0..109. Entries 0 to 4 are the
// generic results, 5 is DDERR_ALREADYINITIALIZED, the first of the facility codes, and 109 is
// DDERR_DEVICEDOESNTOWNSURFACE. The reference points into the static table and stays valid for the
// whole run. The table's size comes from kDisplayErrorNameCount: raising that without adding a row
// would leave a last entry with code 0 and a null name, which dd_error_name() would then return
// for 0.
const DisplayErrorName& dd_error_entry(int n) { return kNames[n]; }

// Returns a string literal in every case, so the result is never null and the caller must not free
// it. Success has no row in the table: 0 gives the unknown text as well, which is why report_dd()
// tests for it beforehand.
const char* dd_error_name(DisplayResult result) {
    // A linear search over all 110 rows, which needs no sorting; the codes are distinct, so at
    // most one row matches. Both sides are the same signed 32-bit type, so codes with the top bit
    // set compare correctly as negative numbers. For example dd_facility_code(120) is 0x88760000 +
    // 0x78 = 0x88760078, which stops at "DDERR_INVALIDMODE".
    for (const DisplayErrorName& entry : kNames)
        if (entry.code == result) return entry.name;
    return "? UNKNOWN DX ERROR";
}

// call_name goes into a std::string, so on a failure it must be a valid, terminated string and not
// null. On success it is not looked at.
void report_dd(DisplayResult result, const char* call_name) {
    // Only exactly 0 counts as success. A positive code such as 1 is reported like a failure,
    // under the unknown name.
    if (result == kDisplayOk) return;
    // Starting from a std::string makes each + join text; two plain char pointers could not be
    // added. Code 0x88760078 with the call name "SetMode" gives "QZ-DX Error: SetMode -
    // DDERR_INVALIDMODE".
    const std::string text =
        std::string("QZ-DX Error: ") + call_name + " - " + dd_error_name(result);
    // The pointer passed belongs to text, which has to stay alive until this call is done with it.
    message_and_exit(text.c_str());
}
