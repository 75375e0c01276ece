// The second process of the SQL tests, started by fork and exec. It runs the
// whole engine with the SQL layer's services and takes one line at a time
// on stdin:
//   engine_sql_helper <file> functions   connects a local session to the
//                                        database file and answers "ready";
//                                        on "go" it repeats, at least once
//                                        and until the next line comes:
//                                        replace the script of f by one of
//                                        its two bodies (a + 1, a * 2), list
//                                        the catalogue (which reloads it when
//                                        the other process changed it) and
//                                        run f(10). It answers "done <n>
//                                        <rounds>" with the number of
//                                        unexpected outcomes (an error other
//                                        than f missing, or a result other
//                                        than 11 or 20) and of rounds run.
//   engine_sql_helper <file> exec        opens a database component on the
//                                        file and answers "ready";
//                                        then runs each line as a statement
//                                        and answers "done" or "error
//                                        <text>", until an empty line.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>

#include "engine/core/error/exception.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/sql_params.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/system/engine_init.h"
#include "engine/sql/processor/sql_services.h"
#include "engine/storage/session/local_session.h"
#include "rtl/text/code_page.h"

namespace {

constexpr const char16_t* Bodies[] = {
    u"CREATE FUNCTION f(a: INTEGER): INTEGER; BEGIN RESULT := a + 1; END;",
    u"CREATE FUNCTION f(a: INTEGER): INTEGER; BEGIN RESULT := a * 2; END;",
};

// Lines are read byte by byte from the descriptor itself, so that nothing
// waits in a buffer where LineWaiting cannot see it.
std::string ReadLine() {
  std::string line;
  char c = 0;
  while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

bool LineWaiting() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) > 0;
}

// One round on f; the number of unexpected outcomes (0 or 1 each step).
int Round(adl::TADLLocalSession& session, int round) {
  int unexpected = 0;
  try {
    session.AlterStoredFunction(u"f", Bodies[round % 2]);
  } catch (const adl::EADLException& e) {
    unexpected += e.NativeError() != 12206;  // renamed or dropped just now
  }
  try {
    adl::TADLWideStringList names;
    adl::TADLWideStringList scripts;
    session.GetStoredFunctions(names, scripts, false);
    adl::TADLSQLParams params;
    params.AddCreated()->SetAsInteger(10);
    adl::TADLVariant result;
    if (session.ExecuteStoredFunction(u"f", result, &params)) {
      const int32_t value = result.AsInteger();
      unexpected += value != 11 && value != 20;
    }
  } catch (const adl::EADLException&) {
    ++unexpected;
  }
  return unexpected;
}

int Functions(const std::u16string& name) {
  adl::TADLLocalSession session;
  session.SetDatabaseFileNameUnicode(name);
  session.SetConnected(true);
  std::cout << "ready" << std::endl;
  if (ReadLine() != "go") return 2;
  int unexpected = 0;
  int round = 0;
  do {
    unexpected += Round(session, round++);
  } while (!LineWaiting());
  std::cout << "done " << unexpected << " " << round << std::endl;
  return 0;
}

int Exec(const std::u16string& name) {
  adl::TADLDatabase database(nullptr);
  database.SetDatabaseName("HELPER");
  database.SetDatabaseFileName(name);
  database.Open();
  std::cout << "ready" << std::endl;
  for (std::string line = ReadLine(); !line.empty(); line = ReadLine()) {
    try {
      adl::TADLQuery query(nullptr);
      query.SetDatabaseName("HELPER");
      query.SQL().SetText(rtl::Utf8ToWide(line));
      query.ExecSQL();
      std::cout << "done" << std::endl;
    } catch (const rtl::Exception& e) {
      // One line, as the test reads it.
      std::string text = e.what();
      std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
      std::cout << "error " << text << std::endl;
    }
  }
  database.Close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[2] : "";
  if (mode != "functions" && mode != "exec") return 2;
  adl::EngineInit(adl::RegisterSQLServices);
  int code = 1;
  try {
    code = mode == "exec" ? Exec(rtl::Utf8ToWide(argv[1])) : Functions(rtl::Utf8ToWide(argv[1]));
  } catch (const rtl::Exception& e) {
    // The test reads this line where it waits for its answer.
    std::cout << "error " << e.what() << std::endl;
  }
  adl::EngineDone();
  return code;
}
