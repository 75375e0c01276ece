#include "app/options/notes_store.h"

#include "app/sql/sql_values.h"
#include "app/sql/statement.h"
#include "app/support/common/record_keys.h"
#include "app/support/language/language_file.h"
#include "app/support/messages/message_boxes.h"
#include "engine/dataset/query/query.h"
#include "rtl/base/exceptions.h"
#include "rtl/db/field/field.h"
#include "rtl/time/date_time.h"

namespace app {
namespace {

const TSQLLines kFirstNote{u"SELECT * FROM NOTIZ ", u"ORDER BY NT_KEY"};

}  // namespace

void ReadNotiz(adl::TADLQuery& query, std::u16string& memo, const std::u16string& langFile) {
  try {
    OpenStatement(query, kFirstNote);
    if (!query.Eof()) memo = query.FieldByName(u"NT_Memo")->AsString();
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"_ReadNotiz", support::GetLangMessage(u"MsgErrorNotizRead", langFile, false) + u"\r\n" + e.Message(), 0);
  }
  query.Close();
}

void SaveNotiz(adl::TADLQuery& query, const std::u16string& memo, const std::u16string& langFile) {
  try {
    OpenStatement(query, kFirstNote);
    const std::u16string key = query.Eof() ? std::u16string() : query.FieldByName(u"NT_KEY")->AsString();
    query.Close();
    const std::u16string now = SqlDateTime(rtl::Now());
    if (!key.empty())
      ExecStatement(query, {u"UPDATE NOTIZ ", u"SET ", u"NT_Memo = " + QuotedStr(memo) + u", ",
                            u"NT_LastEdited = " + now + u" ", u"WHERE NT_KEY = " + QuotedStr(key)});
    else
      ExecStatement(query, {u"INSERT INTO NOTIZ", u"(NT_KEY, NT_Memo, NT_Name, NT_Created, NT_LastEdited) ",
                            u"VALUES (", QuotedStr(support::cf_GetNewKey(u"NT")) + u", ", QuotedStr(memo) + u", ",
                            u"'', ", now + u", ", now, u")"});
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"SaveNotiz", support::GetLangMessage(u"MsgErrorNotizSave", langFile, false) + u"\r\n" + e.Message(), 0);
  }
  query.Close();
}

}  // namespace app
