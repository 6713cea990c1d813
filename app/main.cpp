#include <cstdio>
#include <cstdlib>
#include <string>

// Entry point. For now it reports its version and home folder; the application loop comes
// with the shell.
int main(int argc, char** argv) {
    std::string home;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--home") home = argv[i + 1];
    if (home.empty()) {
        if (const char* h = std::getenv("SONVELLE_HOME")) home = h;
    }
    if (home.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* user = std::getenv("HOME");
        home = (xdg && *xdg) ? std::string(xdg) + "/sonvelle"
                             : std::string(user ? user : ".") + "/.local/share/sonvelle";
    }
    std::printf("Sonvelle %s\nhome: %s\n", SONVELLE_VERSION, home.c_str());
    return 0;
}
