// unzip_bench pack <folder> <archive> <password>: an encrypted, deflated archive of the folder.
// unzip_bench unpack <archive> <destination> <password>: unpacks it with platform/archive.
#include <cstdio>
#include <string>

#include "platform/archive/unzipper.h"
#include "platform/archive/zip_writer.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: unzip_bench pack|unpack <from> <to> <password>\n");
    return 2;
  }
  std::string mode = argv[1];
  if (mode == "pack") {
    auto zip = archive::ZipWriter::create(argv[3]);
    if (!zip) return std::fprintf(stderr, "%s\n", zip.error().describe().c_str()), 1;
    if (auto added = zip->addTree(argv[2], "frames/", {.password = argv[4]}); !added)
      return std::fprintf(stderr, "%s\n", added.error().describe().c_str()), 1;
    if (auto closed = zip->close(); !closed) return std::fprintf(stderr, "%s\n", closed.error().describe().c_str()), 1;
    return 0;
  }
  if (auto result = archive::unpack(argv[2], argv[3], true, argv[4]); !result)
    return std::fprintf(stderr, "%s\n", result.error().describe().c_str()), 1;
  return 0;
}
