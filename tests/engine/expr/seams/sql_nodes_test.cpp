/*
 * Checks how SQLNodeFactory() finds its service. With a null registration in force it raises code
 * 12120; with a recorder registered, the call made through it lands in that recorder.
 * IsSessionVariableName is checked beside it as a plain test of the name's text.
 */
#include "engine/expr/seams/sql_nodes.h"

#include <gtest/gtest.h>

#include "engine/core/services/registry.h"
#include "engine/expr/node/const_node.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

// Records the calls the parser makes.
class TSQLNodeRecorder : public TADLSQLNodeFactory {
public:
  std::u16string LastName;
  std::unique_ptr<TADLExprNode> ParseSubQuery(TADLExpression*, TADLLexer&, TADLDataOperator, bool,
                                              std::unique_ptr<TADLExprNode>, TADLDataOperator, bool,
                                              bool) override {
    return nullptr;
  }
  std::unique_ptr<TADLExprNode> CreateVariableNode(TADLExpression* parentExpr, std::u16string_view name,
                                                   TADLStoredFunction*, int32_t) override {
    // Copied into an owning string, because the view is promised only for the length of the call
    // and the test reads the name afterwards.
    LastName = name;
    return std::make_unique<TADLExprNodeConst>(parentExpr, true, false);
  }
  std::unique_ptr<TADLExprNode> CreateStoredFunctionNode(TADLExpression*, std::u16string_view,
                                                         std::unique_ptr<TADLExpressions>) override {
    return nullptr;
  }
  int32_t GetParamIndex(TADLStoredFunction*, std::u16string_view) override { return -1; }
};

// The null registration sits in its own block, so it has ended before the recorder is registered.
TEST(SQLNodeFactory, FoundInTheRegistryOrRaises) {
  {
    TADLScopedService<TADLSQLNodeFactory> none(nullptr);
    EXPECT_EQ(CodeOf([] { SQLNodeFactory(); }), 12120);
  }
  auto factory = std::make_unique<TSQLNodeRecorder>();
  // Taken before std::move empties the unique_ptr; the test needs the recorder's own type to read
  // LastName.
  TSQLNodeRecorder* recording = factory.get();
  TADLScopedService<TADLSQLNodeFactory> scope(std::move(factory));
  EXPECT_NE(SQLNodeFactory().CreateVariableNode(nullptr, u"@v", nullptr, -1), nullptr);
  EXPECT_EQ(recording->LastName, u"@v");
  // The @ must come first: "@v" passes, while "v@" and the empty name do not.
  EXPECT_TRUE(IsSessionVariableName(u"@v"));
  EXPECT_FALSE(IsSessionVariableName(u"v@"));
  EXPECT_FALSE(IsSessionVariableName(u""));
}

}  // namespace
}  // namespace adl::test
