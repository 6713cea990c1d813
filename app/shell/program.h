#pragma once

namespace sonvelle {

// The program: reads the command line, sets up the folders, the device and the settings, and
// runs the application (a window when there is a display, headless otherwise) until it is
// closed, quits after its snapshot, or gets SIGINT or SIGTERM. Returns the exit status: 0, 1
// for a home folder that cannot be used or a snapshot that cannot be written, 2 for a bad
// command line.
int runProgram(int argc, char** argv);

// What the program sets up before its run loop, once the home folder and the device are chosen:
// the colour table, the shell's scenes and every screen of the app's modules. Tests that drive
// the whole program in their own process call it in the program's place. Idempotent.
void setUpApplication();

}  // namespace sonvelle
