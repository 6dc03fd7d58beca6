// The application's error display.
#include "shell/platform/Form.h"

#include <new>

void TApplication::ShowException(const std::exception& e, TTimer* clock) {
    std::string message = e.what();
    // The text of a bad_alloc depends on the library, so it is replaced by the message that
    // EOutOfMemory shows.
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) message = kOutOfMemoryMessage;
    if (clock != nullptr) clock->Pause();
    if (OnErrorBox) OnErrorBox(ErrorBox{message + ".", Title, e});
    if (clock != nullptr) clock->Resume();
}
