/*
 * Turns the sections of a compressed ini resource into a singly linked list of owned command
 * nodes, which callers then search by command text or count. LoadDaliCommandCatalogue reads the
 * resource and hands it to LoadDaliCommandList, and every node's destructor passes its own tail to
 * FreeDaliCommandList.
 */
#include "dali/DaliCatalogue.h"

#include <vector>

namespace dali {

DaliCMDListItem::~DaliCMDListItem()
{
    FreeDaliCommandList(Next);
}

void FreeDaliCommandList(DaliCMDList& head)
{
    // Moving head into a local leaves the caller's pointer null; each assignment below moves the
    // successor out before the old node dies, so that node's destructor finds its Next already
    // null and returns at once.
    DaliCMDList node = std::move(head);
    while (node)
        node = std::move(node->Next);
}

void LoadDaliCommandList(DaliCMDList& head, const TolmerIniFile& catalogue)
{
    std::vector<std::string> sections;
    catalogue.ReadSections(sections);
    for (const std::string& section : sections) {
        // Sections whose Type is missing or anything else are skipped.
        if (catalogue.ReadString(section, "Type", "") != "Command") continue;
        auto item = std::make_unique<DaliCMDListItem>();
        item->Number = section;
        DaliCMDFrame& f = item->Frame;
        f.Base = catalogue.ReadInteger(section, "Base", 0);
        f.AMult = catalogue.ReadInteger(section, "AMult", 0);
        f.DMax = catalogue.ReadInteger(section, "DMax", 0);
        f.Flags = catalogue.ReadInteger(section, "Flags", 0);
        f.Descr = catalogue.ReadString(section, "Descr", "");
        f.Cmd = catalogue.ReadString(section, "Cmd", "");
        f.Info = catalogue.ReadString(section, "Info", "");
        f.PreCommandNumber = catalogue.ReadString(section, "PreCommandNumber", "");
        f.Bits = catalogue.ReadInteger(section, "Bits", 16);
        item->Next = std::move(head);
        head = std::move(item);
    }
}

DaliCMDList LoadDaliCommandCatalogue(const TolmerIniFile::MessageSink& showMessage, uint16_t resourceId)
{
    TolmerIniFile catalogue(showMessage);
    catalogue.LoadFromCompressedResource(resourceId);
    DaliCMDList head;
    LoadDaliCommandList(head, catalogue);
    return head;
}

DaliCMDFrame FindDaliCommand(const DaliCMDListItem* head, std::string_view name)
{
    // Because the list runs in reverse file order, a Cmd defined in two sections resolves to the
    // later one in the file.
    for (const DaliCMDListItem* node = head; node != nullptr; node = node->Next.get())
        if (node->Frame.Cmd == name) return node->Frame;
    return DaliCMDFrame{};
}

std::size_t DaliCommandCount(const DaliCMDListItem* head)
{
    std::size_t count = 0;
    for (const DaliCMDListItem* node = head; node != nullptr; node = node->Next.get())
        ++count;
    return count;
}

} // namespace dali
