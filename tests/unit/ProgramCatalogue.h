#pragma once
// The program's own command catalogue, loaded once from its packed resource.

#include "dali/DaliCatalogue.h"
#include "platform/core/Resources.h"

inline const dali::DaliCMDListItem* ProgramCatalogue()
{
    static const dali::DaliCMDList list = [] {
        platform::InstallResourceTable(platform::ProgramResources());
        return dali::LoadDaliCommandCatalogue({});
    }();
    return list.get();
}
