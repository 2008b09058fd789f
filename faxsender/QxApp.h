// Start-up of the fax program: language, settings mode ("/S") or the main form, message loop.
#pragma once
#include <string>

namespace quillax {

// firstArgument: the first command-line argument (empty when none). Returns the exit code.
int RunQuillax(const std::wstring& firstArgument);

}  // namespace quillax
