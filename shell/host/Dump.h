// The state of a game as the JSON dump of a headless run.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/MainForm.h"
#include "shell/host/Session.h"


// ticks: the periods that elapsed.
std::string DumpJson(const TfmMain& form, const RunLog& log, std::int64_t ticks);

// A JSON string literal of bytes from a stage (decoded for display), or appended to out.
std::string JsonString(std::string_view bytes);
void AppendJsonString(std::string& out, std::string_view bytes);
