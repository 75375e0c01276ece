// Test fixtures of the expression nodes: a table in memory with a cursor
// over it and record buffers to fill (operators: support/fake_ao.h).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/record/record_buffer.h"
#include "engine/expr/node/const_node.h"
#include "engine/expr/node/field_node.h"
#include "support/fake_ao.h"
#include "support/fake_cursor.h"

namespace adl::test {

// Constants.
inline std::unique_ptr<TADLExprNodeConst> Int(int32_t value) {
  auto node = std::make_unique<TADLExprNodeConst>(nullptr, true, false);
  node->Value().SetAsInteger(value);
  return node;
}
inline std::unique_ptr<TADLExprNodeConst> Str(std::string_view value) {
  auto node = std::make_unique<TADLExprNodeConst>(nullptr, true, false);
  node->Value().SetAsString(value);
  return node;
}
inline std::unique_ptr<TADLExprNodeConst> WideStr(std::u16string_view value) {
  auto node = std::make_unique<TADLExprNodeConst>(nullptr, true, false);
  node->Value().SetAsWideString(value);
  return node;
}
inline std::unique_ptr<TADLExprNodeConst> Null() { return std::make_unique<TADLExprNodeConst>(nullptr, true, false); }
// An integer operand, or NULL for a negative value.
inline TADLExprNode::TNodePtr Operand(int value) { return value < 0 ? Null() : Int(value); }


// Table T: N integer, S string(4), W wide string(10), M memo, D double.
class NodeTest : public ::testing::Test {
protected:
  enum { N, S, W, M, D };

  void SetUp() override {
    auto table = std::make_unique<TFakeTable>();
    AddField(table->Fields, u"N", aftInteger, 0);
    AddField(table->Fields, u"S", aftString, 4);
    AddField(table->Fields, u"W", aftWideString, 10);
    AddField(table->Fields, u"M", aftMemo, 0);
    AddField(table->Fields, u"D", aftDouble, 0);
    FSession.Tables[u"T"] = std::move(table);
    FCursor.SetTableName(u"T");
    FCursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    FBuffer = NewBuffer();
    FCursor.SetCurrentRecordBuffer(FBuffer);
  }
  void TearDown() override {
    for (uint8_t*& buffer : FBuffers) FCursor.FreeRecordBuffer(buffer);
  }

  static void AddField(TADLFieldDefs& defs, std::u16string_view name, TADLAdvancedFieldType type, int32_t size) {
    TADLFieldDef* field = defs.AddCreated();
    field->SetName(name);
    field->SetFieldDefDataType(type, size);
  }

  // A record buffer with every field NULL, freed after the test.
  uint8_t* NewBuffer() {
    uint8_t* buffer = FCursor.AllocateRecordBuffer();
    FCursor.InternalInitRecord(buffer, false);
    FBuffers.push_back(buffer);
    return buffer;
  }

  void SetInteger(uint8_t* buffer, int32_t fieldNo, int32_t value) {
    TADLVariant v;
    v.SetAsInteger(value);
    FCursor.SetFieldValue(v, fieldNo, true, buffer);
  }
  void SetString(uint8_t* buffer, int32_t fieldNo, std::string_view value) {
    TADLVariant v;
    v.SetAsString(value);
    FCursor.SetFieldValue(v, fieldNo, true, buffer);
  }

  std::unique_ptr<TADLExprNodeField> Field(std::u16string_view name) {
    return std::make_unique<TADLExprNodeField>(nullptr, &FCursor, name, u"");
  }
  TFakeSession FSession;
  TFakeCursor FCursor{&FSession};
  uint8_t* FBuffer = nullptr;
  std::vector<uint8_t*> FBuffers;
};

}  // namespace adl::test
