#pragma once

namespace sonvelle {

class ViewController;

// Puts every screen and service of the app's modules where the program reaches it: home with
// its project grid, the picker, the project preview, the music screen, the clip editor with
// its catalogue, the save flow's share screen and home's calls into the catalogues. Run once,
// after the shell's own scenes are registered.
void registerProgramScreens();

// The main editor's neighbours in the program: analytics, the picker bridge and the save flow.
void connectMainEditor(ViewController& editor);

}  // namespace sonvelle
