#pragma once

namespace sonvelle {

// Registers the shell's storyboard scenes and nibs (the storyboards are code): the main
// storyboard's navigation controller, home, the launch video, the "LaunchScreen" nib, settings,
// tutorial and help, and the pieces no screen opens (side menu, drawer nibs, icon launch
// screen, the grid's header). Idempotent.
void registerShellScenes();

}  // namespace sonvelle
