// The catalogue reader and the command list built on it, fed arbitrary text.
// Lines never hold a line break and survive being written out and read
// again; every section name the reader lists is found again; the command
// list finds each command by its name.

#include "FuzzCheck.h"
#include "dali/DaliCatalogue.h"
#include "dali/Unitcustominifile.h"
#include "platform/core/TextConv.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    dali::TolmerIniFile reader;
    reader.LoadFromText(text);

    std::string rewritten;
    for (const std::string& line : reader.Lines) {
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
        rewritten += line + "\r\n";
    }
    dali::TolmerIniFile again;
    again.LoadFromText(rewritten);
    FUZZ_CHECK(again.Lines == reader.Lines);

    std::vector<std::string> sections;
    reader.ReadSections(sections);
    const int last = static_cast<int>(reader.Lines.size()) - 1;
    for (const std::string& name : sections) {
        const int start = reader.FindSection(name);
        // An empty name comes from a "]" before the "[", which need not hold "[]".
        if (name.empty() && start < 0) continue;
        FUZZ_CHECK(start >= 0 && start <= last);
        const int end = reader.FindSectionEnd(start);
        FUZZ_CHECK(end >= start && end <= last);
        try {
            reader.ReadInteger(name, "Base", 0);
        } catch (const platform::EConvertError&) {
        }
    }

    dali::DaliCMDList commands;
    try {
        dali::LoadDaliCommandList(commands, reader);
    } catch (const platform::EConvertError&) {
        return 0;
    }
    FUZZ_CHECK(dali::DaliCommandCount(commands.get()) <= sections.size());
    std::set<std::string> seen;
    for (const dali::DaliCMDListItem* node = commands.get(); node != nullptr; node = node->Next.get()) {
        FUZZ_CHECK(reader.ReadString(node->Number, "Type", "") == "Command");
        // The first node with a name is the one found by it.
        if (!seen.insert(node->Frame.Cmd).second) continue;
        const dali::DaliCMDFrame& f = node->Frame;
        const dali::DaliCMDFrame found = dali::FindDaliCommand(commands.get(), f.Cmd);
        FUZZ_CHECK(found.Cmd == f.Cmd && found.Base == f.Base && found.AMult == f.AMult &&
                   found.DMax == f.DMax && found.Flags == f.Flags && found.Bits == f.Bits &&
                   found.Descr == f.Descr);
    }
    return 0;
}
