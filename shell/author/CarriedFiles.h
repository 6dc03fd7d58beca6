// The files a web page of a stage carries: Stage4.dat and the files its lines can load, found as
// the engine finds them, every one inside the stage folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The stage's files together may hold at most this much: a larger page is no page a browser
// should load.
constexpr std::uintmax_t kMaxCarriedBytes = std::uintmax_t{256} << 20;

struct CarriedFile {
    // Its name in the page: relative to the stage folder, "/" between folders, as UTF-8. A name
    // that ends with "/" is a folder that a name with ".." passes through (size 0).
    std::string name;
    std::filesystem::path disk;  // where it is read from
    std::uintmax_t size = 0;
};

struct CarriedFiles {
    std::vector<CarriedFile> files;  // the stage file first, then in the order the lines name them
    std::string refusal;             // why no page may be made of the stage; empty when one may
};

// The files of the stage in the current folder that its page must carry. A stage line can load a
// file only by spelling its name: the language has no way to build a name (no joining, no
// variables, no numbers turned into text), and a handler's text is cut into tokens again when it
// runs. So every token of every line that can run is looked up, after the "=" rule, and every
// token is cut again as a line of its own, level by level, each distinct text once. Lines that can
// never run (before the first tag, in a block whose name begins with "*") are not looked at. A
// token that reaches a file outside the folder, through a link or by its path ("..", absolute),
// refuses the stage: a page carries nothing else. maxBytes bounds the files' sizes together.
CarriedFiles FindCarriedFiles(std::uintmax_t maxBytes = kMaxCarriedBytes);
