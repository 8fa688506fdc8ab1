#pragma once

#include <string>
#include <string_view>

// UTF-8 as the desktop program's settings library decodes a settings file, which is not quite
// the program's own from_utf8 (core/text.h): each byte of a broken sequence is a U+FFFD of its
// own, and a byte-order mark that starts the text is dropped.

// Bytes decoded at once, as the library decodes a key's or a section's name and the text of a
// byte array.
std::u16string ini_from_utf8(std::string_view bytes);

// A value: its plain runs go through one decoder between the escapes and quotes, which the
// library puts into the text directly. A sequence that a run leaves unfinished waits for the
// next run, and is lost if none finishes it.
class ini_value_decoder {
  public:
    // Appends the characters of run (not empty) to text.
    void add(std::string_view run, std::u16string& text);

  private:
    std::string pending_;
    bool started_ = false;  // past the point where a byte-order mark is dropped
};
