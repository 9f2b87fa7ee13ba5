// The configuration model read from arbitrary file text. Writing the model and
// reading it again gives the same model and the same text; a value written
// through the model operations is read back, also after a save and a load,
// whenever the file format can carry its section, key and value.

#include "FuzzCheck.h"
#include "platform/core/IniDocument.h"
#include "platform/core/TextConv.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

using platform::IniDocument;

namespace {

bool SameModel(const IniDocument& a, const IniDocument& b)
{
    const auto& x = a.Sections();
    const auto& y = b.Sections();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].name != y[i].name || x[i].lines != y[i].lines) return false;
    return true;
}

// A text that one line of the file keeps as it is.
bool Storable(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos && platform::Trim(text) == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(16);
    const std::string key = in.ConsumeRandomLengthString(16);
    const std::string value = in.ConsumeRandomLengthString(16);
    const std::string fileText = in.ConsumeRemainingBytesAsString();

    IniDocument read;
    read.SetText(fileText);
    const std::string written = read.ToText();
    IniDocument again;
    again.SetText(written);
    FUZZ_CHECK(SameModel(read, again));
    FUZZ_CHECK(again.ToText() == written);

    // A key holds no "=".
    if (key.find('=') != std::string::npos) return 0;
    read.WriteString(section, key, value);
    FUZZ_CHECK(read.ReadString(section, key, "-") == value);
    FUZZ_CHECK(read.ValueExists(section, key) && read.SectionExists(section));

    // In the file, a line that starts with ";" or looks like a section header
    // is no key line.
    const std::string line = key + "=" + value;
    const bool keyLine = line[0] != ';' && !(line[0] == '[' && line.back() == ']');
    if (keyLine && Storable(section) && Storable(key) && Storable(value)) {
        again.SetText(read.ToText());
        FUZZ_CHECK(again.ReadString(section, key, "-") == value);
    }
    return 0;
}
