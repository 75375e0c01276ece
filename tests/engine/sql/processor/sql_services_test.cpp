// The executor the layer registers for sessions: a local processor in the
// session's database, with its case rule; a view's text runs through it.
#include "engine/sql/processor/sql_services.h"

#include <gtest/gtest.h>

#include "engine/core/meta/view_defs.h"
#include "engine/core/services/registry.h"
#include "engine/core/session/sql_processor_factory.h"
#include "engine/sql/processor/local_sql_processor.h"
#include "engine/storage/session/local_session.h"
#include "support/raised_error.h"

namespace adl {
namespace {

TEST(SQLServices, SessionsGetALocalProcessorInTheirDatabase) {
  const TADLSQLProcessorFactory* factory = TADLServices::Find<TADLSQLProcessorFactory>();
  ASSERT_NE(dynamic_cast<const TADLLocalSQLProcessorFactory*>(factory), nullptr);
  TADLLocalSession session;
  session.SetDatabaseName("KB");
  session.SetInMemory(true);
  session.SetCaseInsensitive(true);
  std::unique_ptr<TADLSQLProcessor> processor = factory->CreateSQLProcessor(session, nullptr);
  auto& local = dynamic_cast<TADLLocalSQLProcessor&>(*processor);
  EXPECT_TRUE(local.CaseInsensitive());
  const TADLSQLDatabaseParams& params = local.DefaultDatabaseParams();
  EXPECT_EQ(params.Session, &session);
  EXPECT_TRUE(params.ParamsSet);
  EXPECT_EQ(params.DatabaseName, "KB");
  EXPECT_TRUE(params.InMemory);
  EXPECT_EQ(local.ADLQuery(), nullptr);
  // A view's statement reaches the processor and is parsed in the session:
  // this one has no database to look its names up in.
  EXPECT_EQ(test::CodeOf([&] { CreateViewDef(session, u"V", u";", nullptr, false, u""); }), 12570);
  EXPECT_EQ(test::CodeOf([&] { CreateViewDef(session, u"V", u"SELECT a FROM t", nullptr, false, u""); }), 12090);
}

}  // namespace
}  // namespace adl
