// The knowledge base a program folder is installed with: "Data/TalvoWQ.adb",
// made from the DDL script "Data/TalvoWQ.sql" shipped beside it (the
// program's tables, their keys and indexes, and the options template row).
//
// Made only when missing, never over an existing knowledge base: the file is
// built under a name of its own in the same folder and renamed into place by
// a rename that fails when the name exists, so an interrupted or failed run
// leaves no knowledge base behind and a user's file is never touched.
// Needs a started engine with the SQL layer (EngineInit).
#pragma once

#include <string>
#include <string_view>

namespace app {

inline constexpr std::u16string_view kKnowledgeBaseFile = u"TalvoWQ.adb";
inline constexpr std::u16string_view kKnowledgeBaseScript = u"TalvoWQ.sql";

// True when the knowledge base was made, false when one was there already.
// Raises the engine's or the file system's error otherwise.
bool CreateInstalledKnowledgeBase(const std::u16string& programFolder);

}  // namespace app
