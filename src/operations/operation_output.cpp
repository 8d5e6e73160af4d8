/*
 * Sends the output of operations through put_line, printed lines to channel 5 and messages to
 * channel_message_line.
 */
#include "operations/operation_output.h"

#include "runtime/output.h"

namespace sestava::operations {

void ScreenOutput::emit(std::string_view line) { put_line(rt_, 5, line); }
void ScreenOutput::message_line(std::string_view text) { put_line(rt_, channel_message_line, text); }

}  // namespace sestava::operations
