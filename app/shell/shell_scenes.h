#pragma once

namespace sonvelle {

// Registers the shell's storyboard scenes and nibs (the storyboards are code): the main
// storyboard's navigation controller, home, the launch video, the "LaunchScreen" nib and, until
// the settings screen is built, a stand-in for it. Idempotent.
void registerShellScenes();

}  // namespace sonvelle
