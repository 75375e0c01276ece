/*
 * Turns a filter's expression tree into a flat list of steps once, then runs that list for a row
 * to get one true or false answer. Compiling walks the tree: values go through slots, which hold
 * pointers to variants, and conditions leave their outcome in one running boolean that forward
 * jumps test to skip the rest of an AND, OR or IN. A subtree with no compiled form becomes a step
 * that asks the node itself, and the integer and prefix steps fall back to the general evaluation
 * when a row does not suit them. Steps write into the nodes' own values, so program and tree share
 * state and the tree must outlive the program. Columns are read from the record buffer given to
 * SetRecordBuffer, or from a stored row once ReadsStoredRowsOf has answered true for its layout.
 */
#include "engine/expr/compiled/filter_program.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <typeinfo>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/value/block.h"
#include "engine/core/value/numbers.h"
#include "engine/expr/node/aggregate_node.h"
#include "engine/expr/node/arithmetic_node.h"
#include "engine/expr/node/blob_function_node.h"
#include "engine/expr/node/cast_node.h"
#include "engine/expr/node/comparison_node.h"
#include "engine/expr/node/conditional_nodes.h"
#include "engine/expr/node/const_node.h"
#include "engine/expr/node/date_function_nodes.h"
#include "engine/expr/node/field_node.h"
#include "engine/expr/node/logical_node.h"
#include "engine/expr/node/string_function_node.h"
#include "engine/expr/node/system_node.h"
#include "rtl/base/assert.h"
#include "rtl/base/scope_guard.h"

namespace adl {

namespace {

// a % divisor for a and divisor in 1 .. 2^32 - 1 (a from 0), given
// inverse = 2^64 / divisor rounded up (wrapping to 0 for 1): the fraction
// a / divisor sits in the low 64 bits of inverse * a, and its product with
// divisor carries the remainder out of them, exactly for every such pair.
uint32_t RemainderByInverse(uint32_t a, uint32_t divisor, uint64_t inverse) {
  // The product is meant to wrap. For 7 % 3 the inverse is (2^64 + 2) / 3, the low 64 bits of 7
  // times it are (2^64 + 14) / 3, and three times that is 2^64 + 14, whose high half is 1, the
  // remainder.
  const uint64_t fraction = inverse * a;
  return static_cast<uint32_t>((static_cast<unsigned __int128>(fraction) * divisor) >> 64);
}

// Dividing 2^64 - 1 and adding 1 rounds 2^64 / divisor up without needing a 65-bit number: for 4
// it gives 2^62 exactly. The divisor must not be 0; the caller computes an inverse for positive
// divisors only.
uint64_t InverseOf(uint32_t divisor) { return UINT64_MAX / divisor + 1; }

// Exactly of class T: a subclass of a layer above may evaluate otherwise.
template <typename T>
bool IsA(const TADLExprNode* node) {
  // The null test has to come first, since typeid of a dereferenced null pointer throws.
  return node != nullptr && typeid(*node) == typeid(T);
}

// The classes of the expression language itself: none of them uses a
// record buffer but through its columns.
bool IsLanguageNode(const TADLExprNode* node) {
  // A subclass of one of these fails the test as well. The answer decides whether MarkColumnsRead
  // may vouch for an expression and whether stored rows can be read directly.
  return IsA<TADLExprNodeField>(node) || IsA<TADLExprNodeConst>(node) || IsA<TADLExprNodeComparison>(node) ||
         IsA<TADLExprNodeBoolean>(node) || IsA<TADLExprNodeArithmetic>(node) ||
         IsA<TADLExprNodeStringFunction>(node) || IsA<TADLExprNodeCast>(node) ||
         IsA<TADLExprNodeAggregated>(node) || IsA<TADLExprNodeBLOBFunction>(node) ||
         IsA<TADLExprNodeIsNullFunction>(node) || IsA<TADLExprNodeNullIfFunction>(node) ||
         IsA<TADLExprNodeCoalesceFunction>(node) || IsA<TADLExprNodeCase>(node) ||
         IsA<TADLExprNodeDateFunction>(node) || IsA<TADLExprNodeDateAddFunction>(node) ||
         IsA<TADLExprNodeDateDiffFunction>(node) || IsA<TADLExprNodeSystem>(node);
}

bool IsNarrowText(TADLBaseFieldType type) {
  // Wide text and BLOBs are kept out because the prefix match compares the column's bytes where
  // they lie in the record.
  return IsStringFieldType(type) && !IsWideStringFieldType(type) && !IsBLOBFieldType(type);
}

// Turns a missing value into error 12384 before it is dereferenced. Steps for which a null pointer
// has a meaning of its own, such as opIsNull and opInStart, do not go through here.
const TADLVariant* Present(const TADLVariant* value) {
  if (value == nullptr) throw EADLException(12384, msg::SNilPointer);
  return value;
}

// An arithmetic node's first step: its value takes the first operand.
void StartArithmetic(TADLVariant& value, const TADLVariant* first) {
  // The value belongs to the node and lives on from row to row, so the length setting the previous
  // row left is reset before the new operand goes in.
  value.SetMaxStrLen(0);
  value.Assign(Present(first), false);
}

// The node's value op= operand; no operand: the unary minus.
void ApplyArithmetic(TADLVariant& value, TADLDataOperator op, TADLVariant* operand) {
  // A null pointer is the signal for the unary minus here, so callers with a real operand must
  // pass it through Present first; otherwise a missing operand would silently negate the value.
  if (operand == nullptr) {
    value.InvertValue();
    return;
  }
  switch (op) {
    case doADD:
      value.SetMaxStrLen(0);
      value.Add(*operand);
      break;
    case doSUB: value.Sub(*operand); break;
    case doMUL: value.Mul(*operand); break;
    // As the node does, the remainder casts its operand in place.
    case doMOD: value.ModData(*operand); break;
    // Division is what remains: CompileArithmetic lets through no operators but the four above and
    // doDIV.
    default: value.Division(*operand); break;
  }
}

// IntegerOperationResult range-checks results of these 8- and 16-bit types; results of wider types
// wrap instead.
bool IsNarrowInteger(TADLBaseFieldType type) {
  return type == bftSignedInt8 || type == bftSignedInt16 || type == bftUnsignedInt8 || type == bftUnsignedInt16;
}

// An integer result of `type` over the value, in place when it holds that
// type already.
void StoreIntegerResult(TADLVariant& value, TADLBaseFieldType type, int64_t result) {
  value.SetMaxStrLen(0);
  // A row normally finds the type that the row before left, so the clear is needed just when the
  // type changes.
  if (value.DataType() != type) value.Clear(type);
  StoreInteger(value, result);
}

// A column of a cursor whose record bytes the program can read.
bool ReadsInPlace(const TADLExprNode* node) {
  if (!IsA<TADLExprNodeField>(node)) return false;
  const auto* field = static_cast<const TADLExprNodeField*>(node);
  const TADLCursor* cursor = field->Cursor();
  // The last condition keeps the byte with the column's null bit, FieldNo / 8, within
  // KeyBufferSize, because the program reads that byte without a further check.
  return cursor != nullptr && field->AO() == nullptr && !field->IsBlob() && field->FieldNo() >= 0 &&
         field->FieldNo() / 8 < cursor->KeyBufferSize();
}

bool IsIntegerColumn(const TADLExprNode* node) {
  if (!ReadsInPlace(node)) return false;
  const auto* field = static_cast<const TADLExprNodeField*>(node);
  // LoadStoredInteger reads a whole value of the type, so a column declared smaller than that
  // would be read past its end.
  return IsIntegerFieldType(field->BaseFieldType()) && field->FieldSize() >= FixedValueSize(field->BaseFieldType());
}

// Accepts a two-operand +, -, * or remainder whose left side is an integer column, a constant or
// another such operation; the right side may be any expression. So (a + 1) * f(b) qualifies and
// f(b) + a does not. The constant's type is not tested here: IntegerOperationResult looks at it
// for each row and declines if it is no integer.
bool IsIntegerArithmetic(const TADLExprNode* node) {
  if (!IsA<TADLExprNodeArithmetic>(node) || node->ChildrenCount() != 2) return false;
  const TADLDataOperator op = node->Operator();
  const TADLExprNode* left = node->Child(0);
  return (op == doADD || op == doSUB || op == doMUL || op == doMOD) && node->Child(1) != nullptr &&
         (IsIntegerColumn(left) || IsA<TADLExprNodeConst>(left) || IsIntegerArithmetic(left));
}

}  // namespace

// The program keeps raw pointers to the nodes and their values and owns none of them, so the tree
// must keep its nodes in place for as long as the program is used. The invariants are checked
// last, when the jump targets have been filled in.
TADLFilterProgram::TADLFilterProgram(TADLExprNode& root) : LRoot(&root) {
  Survey(&root);
  CompileCondition(&root);
  CheckInvariants();
}

TADLFilterProgram::~TADLFilterProgram() = default;

// ---- Compiling -------------------------------------------------------------------

void TADLFilterProgram::Survey(TADLExprNode* node) {
  // One unknown node anywhere in the tree clears the flag for the whole program, since such a node
  // might read the record buffer in a way the program cannot see.
  if (!IsLanguageNode(node)) FKnownNodesOnly = false;
  // The type is noted beside the address because a constant's value can change type while the
  // program runs: a remainder casts its right operand to 64 bits in place.
  if (node->Kind() == nkConst) FConstants.push_back({&node->Value(), node->Value().DataType()});
  // Columns below nodes that stay with the tree are gathered too, so SetRecordBuffer reaches them
  // as well as the compiled ones.
  if (IsA<TADLExprNodeField>(node)) FAllFields.push_back(static_cast<TADLExprNodeField*>(node));
  for (int32_t i = 0; i < node->ChildrenCount(); ++i)
    if (TADLExprNode* child = node->Child(i)) Survey(child);
}

// Sets the flag of each column that the expression reads from the cursor and returns true if those
// flags tell the whole story. False means something else may be read; the flags may then be partly
// set and must not be relied on. Flags already set are kept, so several expressions can be
// gathered into one vector.
bool TADLFilterProgram::MarkColumnsRead(TADLExprNode& root, const TADLCursor* cursor, std::vector<bool>& fields) {
  if (!IsLanguageNode(&root)) return false;
  if (IsA<TADLExprNodeField>(&root)) {
    const auto& field = static_cast<const TADLExprNodeField&>(root);
    if (field.Cursor() != cursor || field.AO() != nullptr || field.FieldNo() < 0) return false;
    const auto fieldNo = static_cast<std::size_t>(field.FieldNo());
    // The vector grows on demand: marking field 5 in an empty one makes it 6 long. A caller must
    // therefore treat a field number beyond the end as not read.
    if (fields.size() <= fieldNo) fields.resize(fieldNo + 1, false);
    fields[fieldNo] = true;
  }
  for (int32_t i = 0; i < root.ChildrenCount(); ++i)
    if (TADLExprNode* child = root.Child(i); child != nullptr && !MarkColumnsRead(*child, cursor, fields))
      return false;
  return true;
}

// Slots are not shared between uses: the same column named twice gets two. A constant's slot is
// valid from the start, while a slot made with null has to be filled by a step before another step
// reads it.
int32_t TADLFilterProgram::NewSlot(TADLVariant* value) {
  FSlots.push_back(value);
  return static_cast<int32_t>(FSlots.size()) - 1;
}

// Callers keep the returned index, not a reference, to fill in a jump target later, because the
// vector may move its elements as it grows.
int32_t TADLFilterProgram::Emit(const TStep& step) {
  FSteps.push_back(step);
  return static_cast<int32_t>(FSteps.size()) - 1;
}

void TADLFilterProgram::EmitTreeCondition(TADLExprNode* node) {
  // A count above zero also rules out reading stored rows, because the node fetches its columns
  // through the record buffer.
  ++FTreeNodes;
  Emit({.Code = opTreeCondition, .Node = node});
}

// Emits steps that leave the node's truth in the running boolean. The attempts can be chained
// because a Compile function that returns false has emitted no step; keep it so, or leftovers of a
// failed attempt would run ahead of the fallback.
void TADLFilterProgram::CompileCondition(TADLExprNode* node) {
  if (IsA<TADLExprNodeComparison>(node) && CompileComparison(node)) return;
  if (IsA<TADLExprNodeBoolean>(node) && CompileBoolean(node)) return;
  // These classes read their value as a condition.
  if (IsA<TADLExprNodeField>(node) || IsA<TADLExprNodeConst>(node) || IsA<TADLExprNodeArithmetic>(node) ||
      IsA<TADLExprNodeStringFunction>(node)) {
    // CompileValue runs while the argument is being built, before Emit appends, so the steps that
    // compute the value come ahead of the step that reads it. Other calls below rely on the same
    // order.
    Emit({.Code = opConditionOfValue, .A = CompileValue(node)});
    return;
  }
  EmitTreeCondition(node);
}

// Tries the cheapest form first: a null test, then an integer column against a constant, then
// integer arithmetic against a constant, and last the general comparison of two values.
bool TADLFilterProgram::CompileComparison(TADLExprNode* node) {
  auto* comparison = static_cast<TADLExprNodeComparison*>(node);
  TADLExprNode* left = comparison->Node1();
  TADLExprNode* right = comparison->Node2();
  const TADLDataOperator op = node->Operator();
  if (left == nullptr) return false;
  // A null test needs the left operand alone, so it is settled before a missing right operand
  // sends the node back to the tree.
  if (op == doISNULL || op == doISNOTNULL) {
    ++FCompiledNodes;
    Emit({.Code = opIsNull, .Negate = op == doISNOTNULL, .A = CompileValue(left)});
    return true;
  }
  if (right == nullptr || (op != doEQ && op != doNE && op != doGT && op != doLT && op != doGE && op != doLE))
    return false;
  ++FCompiledNodes;
  if (CompileIntegerComparison(node, left, right, comparison->TrueFalseNullLogic())) return true;
  // An integer operation against a constant: a guard step answers from the
  // operation's 64-bit result and jumps over the general steps after it.
  const bool operationFirst = IsIntegerArithmetic(left) && IsA<TADLExprNodeConst>(right);
  TADLExprNode* operation = operationFirst ? left : right;
  TADLExprNode* constant = operationFirst ? right : left;
  if (IsIntegerArithmetic(operation) && IsA<TADLExprNodeConst>(constant)) {
    ++FCompiledNodes;  // the constant
    // The steps come out as operands, guard, arithmetic, comparison. For a % 10 = 3 the operands
    // need no steps, so the guard is step 0, the arithmetic 1 and the comparison 2, and the guard
    // jumps to 3 when it could answer. When it could not, the two steps after it do the work.
    const int32_t operands = CompileIntegerOperands(operation);
    const int32_t guard = Emit({.Code = opCompareIntegerOperation,
                                .Operator = op,
                                .ColumnFirst = operationFirst,
                                .A = operands,
                                .B = NewSlot(&constant->Value()),
                                .Node = operation});
    const int32_t value = EmitIntegerArithmetic(operation, operands);
    // The slot is read back from the guard so that both comparisons use the same one for the
    // constant.
    const int32_t constantSlot = FSteps[static_cast<std::size_t>(guard)].B;
    Emit({.Code = opCompare,
          .Operator = op,
          .TrueFalseNullLogic = comparison->TrueFalseNullLogic(),
          .CaseInsensitive = node->CaseInsensitive(),
          .PartialKey = node->PartialKey(),
          .A = operationFirst ? value : constantSlot,
          .B = operationFirst ? constantSlot : value});
    // CheckInvariants expects this target to be exactly three past the guard, so a step added
    // between them needs a change there too.
    FSteps[static_cast<std::size_t>(guard)].Target = static_cast<int32_t>(FSteps.size());
    return true;
  }
  // The left operand's steps are emitted first, so that a failure in either operand surfaces in
  // left-to-right order.
  const int32_t a = CompileValue(left);
  const int32_t b = CompileValue(right);
  Emit({.Code = opCompare,
        .Operator = op,
        .TrueFalseNullLogic = comparison->TrueFalseNullLogic(),
        .CaseInsensitive = node->CaseInsensitive(),
        .PartialKey = node->PartialKey(),
        .A = a,
        .B = b});
  return true;
}

bool TADLFilterProgram::CompileIntegerComparison(TADLExprNode* node, TADLExprNode* left, TADLExprNode* right,
                                                 bool trueFalseNullLogic) {
  const bool columnFirst = IsA<TADLExprNodeField>(left);
  TADLExprNode* column = columnFirst ? left : right;
  TADLExprNode* constant = columnFirst ? right : left;
  // Two columns, or two constants, fail here, because one side must be a column and the other a
  // constant.
  if (!IsA<TADLExprNodeField>(column) || !IsA<TADLExprNodeConst>(constant)) return false;
  const auto* field = static_cast<TADLExprNodeField*>(column);
  const TADLBaseFieldType columnType = field->BaseFieldType();
  const TADLBaseFieldType constantType = constant->Value().DataType();
  if (!IsIntegerFieldType(columnType) || !IsIntegerFieldType(constantType) ||
      field->FieldSize() < FixedValueSize(columnType))
    return false;
  // The common type as the comparison finds it, left operand first.
  const TADLBaseFieldType common = columnFirst ? GetCompatibleBaseFieldType(columnType, constantType)
                                               : GetCompatibleBaseFieldType(constantType, columnType);
  // Two integer types can still be compared in a type that is no integer; such a pair goes the
  // general way.
  if (!IsIntegerFieldType(common)) return false;
  const int32_t columnIndex = ColumnOf(column);
  if (columnIndex < 0) return false;
  // The common type can sit on the column because ColumnOf makes a new entry for each use, so no
  // other comparison shares it.
  FColumns[static_cast<std::size_t>(columnIndex)].CommonType = common;
  ++FCompiledNodes;  // the constant
  // No opColumn step precedes this one: RunCompareInteger reads the record itself and loads the
  // column's value only if it has to compare the general way.
  Emit({.Code = opCompareInteger,
        .Operator = node->Operator(),
        .TrueFalseNullLogic = trueFalseNullLogic,
        .CaseInsensitive = node->CaseInsensitive(),
        .PartialKey = node->PartialKey(),
        .ColumnFirst = columnFirst,
        .ConstantType = constantType,
        .A = columnIndex,
        .B = NewSlot(&constant->Value())});
  return true;
}

bool TADLFilterProgram::CompileBoolean(TADLExprNode* node) {
  const TADLDataOperator op = node->Operator();
  const int32_t count = node->ChildrenCount();
  TADLExprNode* first = count > 0 ? node->Child(0) : nullptr;
  switch (op) {
    case doNOT:
      if (first == nullptr) return false;
      ++FCompiledNodes;
      CompileCondition(first);
      Emit({.Code = opNot});
      return true;
    case doAND:
    case doOR: {
      // An AND that carries ignore nodes is left to the tree, as the steps have no counterpart for
      // them.
      if (op == doAND && static_cast<TADLExprNodeBoolean*>(node)->IgnoreNodes() != nullptr) return false;
      ++FCompiledNodes;
      std::vector<TADLExprNode*> operands;
      for (int32_t i = 0; i < count; ++i)
        if (TADLExprNode* child = node->Child(i)) operands.push_back(child);
      // An AND without operands is true and an OR without operands is false; the latter is made by
      // setting true and negating it.
      if (operands.empty()) {
        Emit({.Code = opSetTrue});
        if (op == doOR) Emit({.Code = opNot});
        return true;
      }
      // A LIKE over a memo reads the memo: it runs after the conjunction's
      // other operands, which mostly decide alone. It raises nothing a row
      // could cause, so that the outcome is the same in either order.
      if (op == doAND)
        std::stable_partition(operands.begin(), operands.end(), [](TADLExprNode* operand) {
          // The cast accepts subclasses as well, unlike IsA. With a memo LIKE first, operands L,
          // B, C become B, C, L; the stable partition keeps the others in the order they were
          // written.
          auto* condition = dynamic_cast<TADLExprNodeBoolean*>(operand);
          return condition == nullptr || !condition->IsMemoLikeOfConstant();
        });
      std::vector<int32_t> jumps;
      for (std::size_t i = 0; i < operands.size(); ++i) {
        CompileCondition(operands[i]);
        // The last operand needs no jump, since its outcome is already that of the whole. For a
        // AND b AND c with one step per operand the steps are a, jump, b, jump, c, and both jumps
        // go to step 5, just past c.
        if (i + 1 < operands.size()) jumps.push_back(Emit({.Code = op == doAND ? opJumpIfFalse : opJumpIfTrue}));
      }
      for (int32_t jump : jumps) FSteps[static_cast<std::size_t>(jump)].Target = static_cast<int32_t>(FSteps.size());
      return true;
    }
    case doIN:
    case doNOTIN: {
      if (first == nullptr) return false;
      ++FCompiledNodes;
      // The tested value is computed once and its slot is shared by the item steps.
      const int32_t tested = CompileValue(first);
      std::vector<int32_t> jumps{Emit({.Code = opInStart, .A = tested})};
      for (int32_t i = 1; i < count; ++i) {
        TADLExprNode* item = node->Child(i);
        if (item == nullptr) continue;
        const int32_t slot = CompileValue(item);
        // An item's own steps stand directly before its test, so items after the first match are
        // not computed.
        jumps.push_back(Emit({.Code = opInItem, .A = tested, .B = slot}));
      }
      // The jumps land on the opNot of a NOT IN, not behind it, so that the negation applies
      // however the list was left.
      for (int32_t jump : jumps) FSteps[static_cast<std::size_t>(jump)].Target = static_cast<int32_t>(FSteps.size());
      if (op == doNOTIN) Emit({.Code = opNot});
      return true;
    }
    case doBETWEEN:
    case doNOTBETWEEN: {
      if (count < 3 || first == nullptr || node->Child(1) == nullptr || node->Child(2) == nullptr) return false;
      ++FCompiledNodes;
      // All three operands are computed before the test, even if the lower bound alone would
      // decide.
      const int32_t value = CompileValue(first);
      const int32_t lower = CompileValue(node->Child(1));
      const int32_t upper = CompileValue(node->Child(2));
      Emit({.Code = opBetween,
            .Negate = op == doNOTBETWEEN,
            .CaseInsensitive = node->CaseInsensitive(),
            .A = value,
            .B = lower,
            .C = upper});
      return true;
    }
    case doLIKE:
    case doNOTLIKE:
      return CompileLikePrefix(node);
    case doISNULL:
    case doISNOTNULL:
      if (first == nullptr) return false;
      ++FCompiledNodes;
      Emit({.Code = opIsNull, .Negate = op == doISNOTNULL, .A = CompileValue(first)});
      return true;
    default:
      return false;
  }
}

// Handles a text column LIKE a constant whose pattern Prepare accepts. Any other LIKE returns
// false, before anything has been added to the program, and stays with the tree.
bool TADLFilterProgram::CompileLikePrefix(TADLExprNode* node) {
  if (node->ChildrenCount() != 2) return false;
  TADLExprNode* value = node->Child(0);
  TADLExprNode* pattern = node->Child(1);
  if (!IsA<TADLExprNodeField>(value) || !IsA<TADLExprNodeConst>(pattern)) return false;
  const TADLBaseFieldType columnType = static_cast<TADLExprNodeField*>(value)->BaseFieldType();
  const TADLVariant& patternValue = pattern->Value();
  // The common type is tested too, so that neither side would need a conversion before its bytes
  // are compared.
  if (patternValue.IsNull() || !IsNarrowText(columnType) || !IsNarrowText(patternValue.DataType()) ||
      !IsNarrowText(GetCompatibleBaseFieldType(columnType, patternValue.DataType())))
    return false;
  auto prefix = std::make_unique<TPrefix>();
  if (!prefix->Prefix.Prepare(patternValue.AsString(), node->CaseInsensitive())) return false;
  const int32_t column = ColumnOf(value);
  if (column < 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(patternValue.PData());
  // The pattern's bytes are copied so that RunLikePrefix can tell whether the constant still holds
  // the text that the prefix was prepared from.
  prefix->PatternBytes.assign(bytes, bytes + patternValue.DataSize());
  prefix->PatternSlot = NewSlot(&pattern->Value());
  FPrefixes.push_back(std::move(prefix));
  // Three nodes are covered by the one step: the LIKE, its column and its pattern.
  FCompiledNodes += 3;
  Emit({.Code = opLikePrefix,
        .Negate = node->Operator() == doNOTLIKE,
        .A = column,
        .B = static_cast<int32_t>(FPrefixes.size()) - 1,
        .Node = node});
  return true;
}

int32_t TADLFilterProgram::ColumnOf(TADLExprNode* node) {
  // A node that is no column gets -1 here as well, so callers need not test the class first.
  if (!ReadsInPlace(node)) return -1;
  auto* field = static_cast<TADLExprNodeField*>(node);
  // The null bit follows from the field number: field 10 has its bit in byte 10 / 8 = 1 under the
  // mask 1 << 2 = 4. StoredOffset is left to ReadsStoredRowsOf.
  FColumns.push_back({.Field = field,
                      .Slot = NewSlot(&field->Value()),
                      .NullByte = field->FieldNo() / 8,
                      .NullMask = static_cast<uint8_t>(1u << (field->FieldNo() % 8)),
                      .Offset = field->FieldOffsetInBuffer(),
                      .Size = field->FieldSize(),
                      .Type = field->BaseFieldType(),
                      .CommonType = bftUnknown});
  return static_cast<int32_t>(FColumns.size()) - 1;
}

// Returns the slot that will hold the value once the steps emitted here have run. Constants need
// no step at all, and what no branch can compile is handed to the tree.
int32_t TADLFilterProgram::CompileValue(TADLExprNode* node) {
  if (IsA<TADLExprNodeConst>(node)) {
    ++FCompiledNodes;
    // The slot points at the node's own value, so a value given to the constant later is seen
    // without compiling again.
    return NewSlot(&node->Value());
  }
  const int32_t column = ColumnOf(node);
  if (column >= 0) {
    ++FCompiledNodes;
    Emit({.Code = opColumn, .A = column});
    return FColumns[static_cast<std::size_t>(column)].Slot;
  }
  if (IsA<TADLExprNodeArithmetic>(node)) {
    const int32_t slot = CompileArithmetic(node);
    if (slot >= 0) return slot;
  }
  if (IsA<TADLExprNodeStringFunction>(node) && (node->Operator() == doUPPER || node->Operator() == doLOWER) &&
      node->ChildrenCount() > 0 && node->Child(0) != nullptr) {
    ++FCompiledNodes;
    const int32_t operand = CompileValue(node->Child(0));
    Emit({.Code = opChangeCase, .Operator = node->Operator(), .A = operand, .Node = node});
    return NewSlot(&node->Value());
  }
  ++FTreeNodes;
  const int32_t slot = NewSlot(nullptr);
  // Here A is the slot the step fills, not one it reads. The node may deliver a null pointer,
  // which is why readers of slots use Present or test for null.
  Emit({.Code = opTreeValue, .A = slot, .Node = node});
  return slot;
}

// The operands are computed one by one between the operations, as the node
// computes them, so that a failure surfaces at the same operand.
int32_t TADLFilterProgram::CompileArithmetic(TADLExprNode* node) {
  const TADLDataOperator op = node->Operator();
  const int32_t count = node->ChildrenCount();
  if (op != doADD && op != doSUB && op != doMUL && op != doDIV && op != doMOD) return -1;
  // One operand is enough for +, - and *, while division and the remainder need two. A -1 here
  // comes before any step is emitted, so CompileValue can go on to the tree.
  if (count == 0 || ((op == doDIV || op == doMOD) && count < 2)) return -1;
  for (int32_t i = 0; i < count; ++i)
    if (node->Child(i) == nullptr) return -1;
  if (IsIntegerArithmetic(node)) return CompileIntegerArithmetic(node);
  ++FCompiledNodes;
  Emit({.Code = opArithmeticStart, .A = CompileValue(node->Child(0)), .Node = node});
  // The step without an operand slot is the unary minus; Run recognises it by a negative A.
  if (op == doSUB && count == 1) {
    Emit({.Code = opArithmetic, .Operator = op, .Node = node});
  } else {
    // Subtraction, division and the remainder take the second operand alone.
    const int32_t last = op == doADD || op == doMUL ? count : 2;
    // For a + b + c over plain columns the steps are: load a, start, load b, add, load c, add,
    // end.
    for (int32_t i = 1; i < last; ++i) {
      const int32_t operand = CompileValue(node->Child(i));
      Emit({.Code = opArithmetic, .Operator = op, .A = operand, .Node = node});
    }
  }
  if (op == doADD) Emit({.Code = opArithmeticEnd, .Node = node});
  return NewSlot(&node->Value());
}

// The first operand stays with the rules of IsIntegerArithmetic, so that
// computing both operands before the operation (rather than the second after
// the first is taken, as the node does) fails at no other point: the first
// computes without failing.
int32_t TADLFilterProgram::CompileIntegerArithmetic(TADLExprNode* node) {
  return EmitIntegerArithmetic(node, CompileIntegerOperands(node));
}

// Kept apart from compiling the operands so that CompileComparison can put its guard between the
// two.
int32_t TADLFilterProgram::EmitIntegerArithmetic(TADLExprNode* node, int32_t operands) {
  Emit({.Code = opIntegerArithmetic, .Operator = node->Operator(), .A = operands, .Node = node});
  return NewSlot(&node->Value());
}

int32_t TADLFilterProgram::CompileIntegerOperands(TADLExprNode* node) {
  ++FCompiledNodes;
  // A side uses either a column or a slot, and -1 marks the one not used; CheckInvariants insists
  // on exactly one of them.
  TIntegerOperation operation{.LeftColumn = -1, .LeftSlot = -1, .RightColumn = -1, .RightSlot = -1};
  const auto operand = [&](TADLExprNode* child, int32_t& column, int32_t& slot) {
    if (IsIntegerColumn(child)) {
      // ColumnOf does not count the node, whereas CompileValue does its own counting.
      ++FCompiledNodes;
      column = ColumnOf(child);
    } else {
      slot = CompileValue(child);
    }
  };
  operand(node->Child(0), operation.LeftColumn, operation.LeftSlot);
  operand(node->Child(1), operation.RightColumn, operation.RightSlot);
  // Operations nested in the operands have added their entries by now, so this one is the last and
  // its index is taken after the push.
  FIntegerOperations.push_back(operation);
  return static_cast<int32_t>(FIntegerOperations.size()) - 1;
}

// ---- Running ---------------------------------------------------------------------

void TADLFilterProgram::SetRecordBuffer(uint8_t* buffer) {
  // The qualified name calls the class's own method directly, which is right because the list
  // holds nodes of exactly this class.
  for (TADLExprNodeField* field : FAllFields) field->TADLExprNodeField::AssignCursorBuffer(buffer);
  // The cached answer of ReadsStoredRowsOf depends on the buffer the columns are bound to, so it
  // is dropped and worked out anew at the next call.
  LStoredRowDefs = nullptr;
}

// Tells whether the program can run on rows as they are stored, and works out where each column
// lies in them. The answer is kept for this pair of addresses until either differs or
// SetRecordBuffer is called.
bool TADLFilterProgram::ReadsStoredRowsOf(const TADLFieldDefs& defs, const uint8_t* recordBuffer) {
  if (LStoredRowDefs == &defs && LStoredRowBuffer == recordBuffer) return FReadsStoredRows;
  LStoredRowDefs = &defs;
  LStoredRowBuffer = recordBuffer;
  // Tree steps read the record buffer, and a prefix step may turn to its node, which does the
  // same; either would see another row than the stored one.
  FReadsStoredRows = FKnownNodesOnly && FTreeNodes == 0 && FPrefixes.empty();
  // The loop goes on after a column that does not fit, so that no column keeps an offset from an
  // earlier layout.
  for (TColumn& column : FColumns) {
    const int32_t fieldNo = column.Field->FieldNo();
    const TADLFieldDef* def = fieldNo < defs.Count() ? defs.GetDef(fieldNo) : nullptr;
    // The same field as the record buffer's column, kept in the row.
    if (def == nullptr || column.Field->RecordBuffer() != recordBuffer || IsBLOBFieldType(def->BaseFieldType()) || IsVarcharFieldType(def->BaseFieldType()) ||
        def->BaseFieldType() != column.Type || def->MemoryOffset() != column.Offset ||
        def->MemoryDataSize() != def->DiskDataSize() || def->DiskDataSize() < column.Size) {
      FReadsStoredRows = false;
      column.StoredOffset = -1;
    } else {
      // Just the data offset is translated. The null bit is read at the same NullByte and NullMask
      // in a stored row as in the record buffer.
      column.StoredOffset = def->DiskOffset();
    }
  }
  return FReadsStoredRows;
}

bool TADLFilterProgram::RunOnStoredRow(const uint8_t* row) {
  // ReadsStoredRowsOf must have answered true for this row's layout first, because the column
  // offsets used below come from that call.
  ADL_ASSERT(FReadsStoredRows && LStoredRowDefs != nullptr && row != nullptr);
  FStoredRow = row;
  // The row pointer is cleared when the run ends, so that a later Run reads the record buffers
  // again.
  return rtl::Finally([&] { return Run(); }, [&] { FStoredRow = nullptr; });
}

inline const uint8_t* TADLFilterProgram::ColumnRecord(const TColumn& column) const {
  return FStoredRow != nullptr ? FStoredRow : column.Field->RecordBuffer();
}

TADLVariant* TADLFilterProgram::LoadColumn(const TColumn& column) {
  TADLExprNodeField* field = column.Field;
  const uint8_t* record = ColumnRecord(column);
  // Without a record there are no bytes to look at, so the field node decides what its value is;
  // the pointer returned may then differ from the field's own value.
  if (record == nullptr) return field->GetDataValue();
  TADLVariant& value = field->Value();
  // A set bit means null. The value is cleared to the column's type, so that even a null keeps its
  // type for the operations that follow.
  if ((record[column.NullByte] & column.NullMask) != 0)
    value.Clear(column.Type);
  else if (FStoredRow != nullptr)
    // A stored row is its page's: the value takes a copy, never a link that
    // an operation converting its operand in place would write through.
    value.SetData(const_cast<uint8_t*>(FStoredRow) + column.StoredOffset, column.Size, column.Type, true, false);
  else
    value.SetData(field->RecordBuffer() + column.Offset, column.Size, column.Type, false, false);
  return &value;
}

// Compares the two integers straight from the record when it can. The constant must still have the
// type seen at compile time, since the column's CommonType was chosen from it.
bool TADLFilterProgram::RunCompareInteger(const TStep& step) {
  const TColumn& column = FColumns[static_cast<std::size_t>(step.A)];
  const TADLVariant* constant = FSlots[static_cast<std::size_t>(step.B)];
  const uint8_t* buffer = ColumnRecord(column);
  int64_t stored = 0;
  int64_t columnValue = 0;
  TADLCompareResult r;
  if (buffer != nullptr && (buffer[column.NullByte] & column.NullMask) == 0 &&
      constant->DataType() == step.ConstantType && StoredInteger(*constant, stored) &&
      LoadStoredInteger(buffer + ColumnOffset(column), column.Type, columnValue) &&
      (step.ColumnFirst ? OrderIntegersInCommonType(column.CommonType, columnValue, stored, r)
                        : OrderIntegersInCommonType(column.CommonType, stored, columnValue, r)))
    return ComparisonHolds(step.Operator, r);
  // Reached for a null column, a constant of another type or a pair that cannot be ordered in the
  // common type. The operands keep their written order, so the null and type rules of Compare
  // apply as they would in the tree.
  const TADLVariant* value = LoadColumn(column);
  const TADLVariant* left = Present(step.ColumnFirst ? value : constant);
  const TADLVariant* right = Present(step.ColumnFirst ? constant : value);
  return ComparisonHolds(step.Operator,
                         left->Compare(*right, step.TrueFalseNullLogic, step.CaseInsensitive, step.PartialKey));
}

bool TADLFilterProgram::RunLikePrefix(const TStep& step) {
  const TColumn& column = FColumns[static_cast<std::size_t>(step.A)];
  const TPrefix& prefix = *FPrefixes[static_cast<std::size_t>(step.B)];
  const TADLVariant& pattern = *FSlots[static_cast<std::size_t>(prefix.PatternSlot)];
  const uint8_t* buffer = ColumnRecord(column);
  // A pattern given another text since compiling, or no buffer: the node.
  if (buffer == nullptr || pattern.IsNull() || !IsNarrowText(pattern.DataType()) ||
      static_cast<std::size_t>(pattern.DataSize()) != prefix.PatternBytes.size() ||
      std::memcmp(pattern.PData(), prefix.PatternBytes.data(), prefix.PatternBytes.size()) != 0)
    return step.Node->GetBooleanValue();
  // A null column matches no pattern: LIKE gives false and NOT LIKE gives true, which is just the
  // value of Negate.
  if ((buffer[column.NullByte] & column.NullMask) != 0) return step.Negate;
  // The bound leaves out the column's last byte, so 21 bytes give at most 20; max keeps a size of
  // 0 from becoming -1.
  const std::string_view text = AnsiTextView(buffer + ColumnOffset(column), std::max(column.Size - 1, 0));
  return prefix.Prefix.Matches(text) != step.Negate;
}

bool TADLFilterProgram::IntegerOperand(int32_t column, int32_t slot, int64_t& value,
                                       TADLBaseFieldType& type) const {
  if (column >= 0) {
    const TColumn& read = FColumns[static_cast<std::size_t>(column)];
    const uint8_t* buffer = ColumnRecord(read);
    // A null operand is refused here, leaving it to the general operation to apply its rules for
    // nulls.
    if (buffer == nullptr || (buffer[read.NullByte] & read.NullMask) != 0) return false;
    type = read.Type;
    return LoadStoredInteger(buffer + ColumnOffset(read), read.Type, value);
  }
  const TADLVariant* operand = FSlots[static_cast<std::size_t>(slot)];
  if (operand == nullptr || !StoredInteger(*operand, value)) return false;
  type = operand->DataType();
  return true;
}

// What Add, Sub, Mul and ModData compute for two stored integers, without
// the copy of the first operand into the node's value: the common type's
// result of the 64-bit wrapping operation, kept to the type's low-order bits
// (a narrow type's overflow and a remainder by zero raise on the general
// way below).
bool TADLFilterProgram::IntegerOperationResult(int32_t operationIndex, TADLDataOperator op, int64_t& result,
                                               TADLBaseFieldType& type) {
  TIntegerOperation& operation = FIntegerOperations[static_cast<std::size_t>(operationIndex)];
  int64_t a = 0;
  int64_t b = 0;
  TADLBaseFieldType leftType = bftUnknown;
  TADLBaseFieldType rightType = bftUnknown;
  if (!IntegerOperand(operation.LeftColumn, operation.LeftSlot, a, leftType) ||
      !IntegerOperand(operation.RightColumn, operation.RightSlot, b, rightType))
    return false;
  if (op == doMOD) {
    // Refusing a zero divisor sends the row the general way, which raises the error.
    if (b == 0) return false;
    // ModData casts its operand in place, so the shortcut does the same to a value in a slot.
    // Whatever reads that value afterwards finds the same type whichever way was taken.
    if (operation.RightColumn < 0 && rightType != bftSignedInt64)
      FSlots[static_cast<std::size_t>(operation.RightSlot)]->Cast(bftSignedInt64);
    type = bftSignedInt64;
    // The same remainder; the 32-bit division is the faster, and by a
    // constant a multiplication faster still.
    const bool narrow = a >= INT32_MIN && a <= INT32_MAX && b >= INT32_MIN && b <= INT32_MAX;
    // An inverse costs a 64-bit division, so it is computed only when a divisor comes twice
    // running. With divisor 10 on three rows, the first remembers it, the second computes the
    // inverse and uses it at once, and the third just uses it.
    if (operation.Divisor != b) {
      operation.Divisor = b;
      operation.DivisorRepeats = false;
    } else if (!operation.DivisorRepeats && b > 0 && b <= INT32_MAX) {
      operation.DivisorRepeats = true;
      operation.DivisorInverse = InverseOf(static_cast<uint32_t>(b));
    }
    // The multiplication works on unsigned numbers, so a negative a takes the plain division: -7 %
    // 3 is -1. For b = -1 the answer is 0 without dividing, because the lowest integer divided by
    // -1 overflows.
    if (operation.DivisorRepeats && a >= 0 && a <= INT32_MAX)
      result = RemainderByInverse(static_cast<uint32_t>(a), static_cast<uint32_t>(b), operation.DivisorInverse);
    else
      result = b == -1 ? 0 : narrow ? static_cast<int32_t>(a) % static_cast<int32_t>(b) : a % b;
    return true;
  }
  type = GetCompatibleBaseFieldType(leftType, rightType);
  // Both operands must be representable in the common type; a negative number under an unsigned
  // type, for one, is left to the general way.
  if (!IsIntegerFieldType(type) || !FitsIntegerType(type, a) || !FitsIntegerType(type, b)) return false;
  // Unsigned arithmetic wraps by definition, whereas overflow of signed integers is undefined in
  // C++.
  const auto ua = static_cast<uint64_t>(a);
  const auto ub = static_cast<uint64_t>(b);
  result = static_cast<int64_t>(op == doADD ? ua + ub : op == doSUB ? ua - ub : ua * ub);
  // If the common type is bftSignedInt8, 100 + 100 = 200 does not fit and false is returned, so
  // the general operation deals with the overflow.
  return !IsNarrowInteger(type) || FitsIntegerType(type, result);
}

void TADLFilterProgram::RunIntegerArithmetic(const TStep& step) {
  const TIntegerOperation& operation = FIntegerOperations[static_cast<std::size_t>(step.A)];
  TADLVariant& value = step.Node->Value();
  int64_t result = 0;
  TADLBaseFieldType type = bftUnknown;
  // The shortcut stores into the node's value just as the general way does, so later steps read
  // the same slot in both cases.
  if (IntegerOperationResult(step.A, step.Operator, result, type)) {
    StoreIntegerResult(value, type, result);
    return;
  }
  const auto operand = [&](int32_t column, int32_t slot) {
    return column >= 0 ? LoadColumn(FColumns[static_cast<std::size_t>(column)])
                       : FSlots[static_cast<std::size_t>(slot)];
  };
  StartArithmetic(value, operand(operation.LeftColumn, operation.LeftSlot));
  TADLVariant* right = operand(operation.RightColumn, operation.RightSlot);
  // This must come before ApplyArithmetic, which would take a null pointer for the unary minus.
  Present(right);
  ApplyArithmetic(value, step.Operator, right);
  if (step.Operator == doADD) value.SetMaxStrLen(0);
}

// The comparison as opCompare would make it of the value that
// opIntegerArithmetic stores, which is left unstored.
bool TADLFilterProgram::RunCompareIntegerOperation(const TStep& step, bool& acc) {
  const TADLVariant* constant = FSlots[static_cast<std::size_t>(step.B)];
  int64_t result = 0;
  int64_t stored = 0;
  TADLBaseFieldType type = bftUnknown;
  TADLCompareResult r;
  // Two operators are in play: the step's is the comparison, the node's is the arithmetic. On
  // false the running boolean is untouched and Run goes on with the two general steps.
  if (!IntegerOperationResult(step.A, step.Node->Operator(), result, type) || !StoredInteger(*constant, stored))
    return false;
  const bool ordered =
      step.ColumnFirst
          ? OrderIntegersInCommonType(GetCompatibleBaseFieldType(type, constant->DataType()), result, stored, r)
          : OrderIntegersInCommonType(GetCompatibleBaseFieldType(constant->DataType(), type), stored, result, r);
  if (ordered) acc = ComparisonHolds(step.Operator, r);
  return ordered;
}

// Runs the steps in order and returns the boolean the last condition left. A jump sets i to Target
// - 1 because the loop adds 1 afterwards: for target 5, i becomes 4 and step 5 is next. A target
// equal to the step count ends the run.
bool TADLFilterProgram::Run() {
  bool acc = false;
  const std::size_t count = FSteps.size();
  for (std::size_t i = 0; i < count; ++i) {
    const TStep& step = FSteps[i];
    switch (step.Code) {
      case opTreeCondition:
        acc = step.Node->GetBooleanValue();
        break;
      case opTreeValue:
        FSlots[static_cast<std::size_t>(step.A)] = step.Node->GetDataValue();
        break;
      case opColumn: {
        const TColumn& column = FColumns[static_cast<std::size_t>(step.A)];
        FSlots[static_cast<std::size_t>(column.Slot)] = LoadColumn(column);
        break;
      }
      case opConditionOfValue:
        acc = ValueAsCondition(FSlots[static_cast<std::size_t>(step.A)]);
        break;
      case opCompare: {
        const TADLVariant* left = Present(FSlots[static_cast<std::size_t>(step.A)]);
        const TADLVariant* right = Present(FSlots[static_cast<std::size_t>(step.B)]);
        // Two stored integers (a computed value and a constant) are ordered
        // in place, as RunCompareInteger orders a column.
        int64_t a = 0;
        int64_t b = 0;
        TADLCompareResult r;
        // StoredInteger declines what it cannot read as an integer, and the comparison then falls
        // through to Compare.
        if (StoredInteger(*left, a) && StoredInteger(*right, b) &&
            OrderIntegersInCommonType(GetCompatibleBaseFieldType(left->DataType(), right->DataType()), a, b, r)) {
          acc = ComparisonHolds(step.Operator, r);
          break;
        }
        acc = ComparisonHolds(step.Operator, left->Compare(*right, step.TrueFalseNullLogic, step.CaseInsensitive,
                                                           step.PartialKey));
        break;
      }
      case opCompareInteger:
        acc = RunCompareInteger(step);
        break;
      case opLikePrefix:
        acc = RunLikePrefix(step);
        break;
      case opIsNull: {
        const TADLVariant* value = FSlots[static_cast<std::size_t>(step.A)];
        // A missing value counts as null here and raises nothing.
        acc = (value == nullptr || value->IsNull()) != step.Negate;
        break;
      }
      case opBetween:
        acc = BetweenHolds(FSlots[static_cast<std::size_t>(step.A)], FSlots[static_cast<std::size_t>(step.B)],
                           FSlots[static_cast<std::size_t>(step.C)], step.CaseInsensitive) != step.Negate;
        break;
      case opInStart: {
        const TADLVariant* tested = FSlots[static_cast<std::size_t>(step.A)];
        acc = false;
        // A null tested value skips the items, so none of them is computed, and leaves the boolean
        // false.
        if (tested == nullptr || tested->IsNull()) i = static_cast<std::size_t>(step.Target) - 1;
        break;
      }
      case opInItem:
        if (InItemMatches(FSlots[static_cast<std::size_t>(step.A)], FSlots[static_cast<std::size_t>(step.B)])) {
          acc = true;
          i = static_cast<std::size_t>(step.Target) - 1;
        }
        break;
      case opArithmeticStart:
        StartArithmetic(step.Node->Value(), FSlots[static_cast<std::size_t>(step.A)]);
        break;
      case opArithmetic: {
        // A negative A means there is no operand; a slot that holds a null pointer is something
        // else and raises.
        TADLVariant* operand = step.A < 0 ? nullptr : FSlots[static_cast<std::size_t>(step.A)];
        if (step.A >= 0) Present(operand);
        ApplyArithmetic(step.Node->Value(), step.Operator, operand);
        break;
      }
      case opArithmeticEnd:
        step.Node->Value().SetMaxStrLen(0);
        break;
      case opIntegerArithmetic:
        RunIntegerArithmetic(step);
        break;
      case opCompareIntegerOperation:
        if (RunCompareIntegerOperation(step, acc)) i = static_cast<std::size_t>(step.Target) - 1;
        break;
      case opChangeCase: {
        TADLVariant& value = step.Node->Value();
        // The text is loaded into the function node's own value and changed there. If the load
        // reports false, the case change is skipped.
        if (LoadStringOperand(value, *Present(FSlots[static_cast<std::size_t>(step.A)])))
          ChangeTextCase(value, step.Operator == doUPPER);
        break;
      }
      case opNot:
        acc = !acc;
        break;
      case opSetTrue:
        acc = true;
        break;
      case opJumpIfFalse:
        if (!acc) i = static_cast<std::size_t>(step.Target) - 1;
        break;
      case opJumpIfTrue:
        if (acc) i = static_cast<std::size_t>(step.Target) - 1;
        break;
    }
  }
  return acc;
}

// Checks the finished program once, so that Run can index its vectors without testing each step. A
// new step code whose A or B is not a slot index needs its own case here.
void TADLFilterProgram::CheckInvariants() const {
  const auto slots = static_cast<int32_t>(FSlots.size());
  const auto steps = static_cast<int32_t>(FSteps.size());
  for (int32_t i = 0; i < steps; ++i) {
    const TStep& step = FSteps[static_cast<std::size_t>(i)];
    switch (step.Code) {
      case opJumpIfFalse: case opJumpIfTrue: case opInStart: case opInItem:
        // Jumps go forward only, which guarantees that a run ends.
        ADL_ASSERT(step.Target > i && step.Target <= steps);
        break;
      case opTreeCondition: case opTreeValue: case opLikePrefix: case opArithmeticStart: case opArithmetic:
      case opArithmeticEnd: case opChangeCase:
        ADL_ASSERT(step.Node != nullptr);
        break;
      case opIntegerArithmetic:
        ADL_ASSERT(step.Node != nullptr && step.A >= 0 && step.A < static_cast<int32_t>(FIntegerOperations.size()));
        break;
      case opCompareIntegerOperation:
        ADL_ASSERT(step.Node != nullptr && step.A >= 0 && step.A < static_cast<int32_t>(FIntegerOperations.size()));
        ADL_ASSERT(step.Target == i + 3 && step.Target <= steps);
        break;
      default:
        break;
    }
    if (step.Code == opIntegerArithmetic || step.Code == opCompareIntegerOperation) {
      // A is an index into the integer operations for these two codes and was checked above, so
      // the slot test below must not see it.
      ADL_ASSERT(step.B < slots);
      continue;
    }
    // For these codes A counts columns, not slots.
    if (step.Code == opColumn || step.Code == opCompareInteger || step.Code == opLikePrefix)
      ADL_ASSERT(step.A >= 0 && step.A < static_cast<int32_t>(FColumns.size()));
    else
      ADL_ASSERT(step.A < slots);
    // The B of a prefix step is an index into FPrefixes, so it is exempt from the slot limit.
    // Unused operands are negative and pass.
    ADL_ASSERT(step.B < slots || step.Code == opLikePrefix);
    ADL_ASSERT(step.C < slots);
  }
  for (const TColumn& column : FColumns) ADL_ASSERT(column.Slot >= 0 && column.Slot < slots);
  const auto columns = static_cast<int32_t>(FColumns.size());
  for (const TIntegerOperation& operation : FIntegerOperations) {
    // The inequality of the two tests demands that exactly one of them holds: a side with both a
    // column and a slot, or with neither, fails.
    ADL_ASSERT((operation.LeftColumn >= 0 && operation.LeftColumn < columns) != (operation.LeftSlot >= 0));
    ADL_ASSERT((operation.RightColumn >= 0 && operation.RightColumn < columns) != (operation.RightSlot >= 0));
    ADL_ASSERT(operation.LeftSlot < slots && operation.RightSlot < slots);
  }
}

}  // namespace adl
