// What an error box tells the stage's author beside its own text, in English: where the error
// happened (the stage file and the line of the command that failed), which file it concerns as
// the stage named it and as it was looked for on disk, and why. Every host says it the same way:
// the window and the web page in the box's details, every host on stderr after the box's line.
#pragma once

#include <exception>
#include <string>

// stagePath: the stage file as the author names it from the folder where the program started
// ("Stage4.dat", "games/a/Stage4.dat"). The place: "PATH:LINE", or "PATH" where no stage line
// caused the error.
std::string ErrorPlace(const std::exception& e, const std::string& stagePath);

// Why, in English; files are named from where the program started, as stagePath is.
std::string ErrorCause(const std::exception& e, const std::string& stagePath);

// The line that follows the box's own on stderr: "PATH:LINE: error: CAUSE".
std::string ErrorLine(const std::exception& e, const std::string& stagePath);

// The box's details: where, and why.
std::string ErrorDetails(const std::exception& e, const std::string& stagePath);

// The rule for error boxes while ticks go on: the first failure opens its box; while the same
// error (the same message from the same stage line) comes again, no box opens and the host shows
// it in a bar with a count instead, so that a handler that fails on every tick never traps the
// player in boxes. Another error, or the same one after a reload, opens its box again.
class RepeatedErrors {
public:
    // Whether this error opens a box; when it does not, it is counted as a repeat.
    bool OpensBox(const std::string& text, int line);
    // A reload: the next error opens its box whatever it is.
    void Reset();
    // How often the last error came again without a box (0: none did).
    int Repeats() const { return FRepeats; }

private:
    std::string FText;
    int FLine = 0;
    bool FAny = false;
    int FRepeats = 0;
};
