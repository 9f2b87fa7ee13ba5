#pragma once
// The DALI command catalogue: every command the program sends is named, and
// its frame value, address multiplier, data limit, flags and bit count come
// from here.

#include "dali/Unitcustominifile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dali {

// The packed resource that holds the catalogue text.
inline constexpr uint16_t DaliCatalogueResourceId = 1000;

// Flag values of a command.
inline constexpr int32_t DaliFlagRepeat = 2;
inline constexpr int32_t DaliFlagAnswer = 4;
inline constexpr int32_t DaliFlagQuickSelection = 8;

struct DaliCMDFrame {
    int32_t Base = 0;
    int32_t AMult = 0;
    int32_t DMax = 0;
    int32_t Flags = 0;
    int32_t Bits = 0; // a loaded command without the key reads 16
    std::string Descr;
    std::string Cmd;
    std::string Info;
    std::string PreCommandNumber;
};

// One node of the catalogue list. Each node owns the rest of the list; the
// destructor unlinks the chain iteratively so freeing a long list never
// recurses.
struct DaliCMDListItem {
    std::string Number; // the catalogue section name, e.g. "0", "145a", "272_6"
    DaliCMDFrame Frame;
    std::unique_ptr<DaliCMDListItem> Next;

    DaliCMDListItem() = default;
    DaliCMDListItem(const DaliCMDListItem&) = delete;
    DaliCMDListItem& operator=(const DaliCMDListItem&) = delete;
    ~DaliCMDListItem();
};

using DaliCMDList = std::unique_ptr<DaliCMDListItem>;

// Frees every node from head on, iteratively; head is null afterwards.
void FreeDaliCommandList(DaliCMDList& head);

// Inserts one node for every section of type "Command" in front of head, in
// file order, so the list runs in reverse catalogue order. Raises
// platform::EConvertError when an integer key holds no integer.
void LoadDaliCommandList(DaliCMDList& head, const TolmerIniFile& catalogue);

// Reads the catalogue from its packed resource (failures are reported through
// showMessage and leave the list empty) and builds the list.
DaliCMDList LoadDaliCommandCatalogue(const TolmerIniFile::MessageSink& showMessage,
                                     uint16_t resourceId = DaliCatalogueResourceId);

// A copy of the frame of the first node from head whose Cmd equals name byte
// for byte; the empty record (all zero, texts empty) when none does.
DaliCMDFrame FindDaliCommand(const DaliCMDListItem* head, std::string_view name);

std::size_t DaliCommandCount(const DaliCMDListItem* head);

} // namespace dali
