// TADLFilterProgram: a bound condition tree compiled once into a flat list of
// steps, which answers what the root's GetBooleanValue answers (the same
// value, the same NULL logic, the same errors raised at the same point)
// without walking the tree per record. An AND tests its LIKEs over memos
// last, as these cost a memo read and raise no error a record could cause.
//
// Conditions (AND, OR and NOT with short-circuit jumps; comparisons; IN;
// BETWEEN; IS [NOT] NULL) leave their outcome in one accumulator. Values
// (columns read from the record's bytes, constants and parameters read where
// they stand, + - * / %, UPPER and LOWER) are computed into the value of their
// own node, as the tree computes them, through the same value operations.
// Typed steps read the record's bytes directly: an integer column compared
// with an integer constant, an 8-bit text column against a LIKE pattern that
// is a prefix, and + - * % of two integers (columns, constants or such
// results), whose result is written over its node's value in place (and
// not at all when the operation is compared with a constant); each
// takes the general way for any operand or outcome it does not serve (NULL,
// other types, a narrow type's range left, a remainder by zero). Every other node (sub-queries, variables,
// stored functions, aggregates, columns of an operator, CASE, the other
// functions, and any node of a layer above) is one step that asks the tree
// for that node's value or condition.
//
// The program borrows the tree: it is valid until the tree changes shape or
// binding, which its expression tracks (TADLExpression drops the program on
// each such change). The constants' types are taken when compiling;
// ConstantTypesChanged tells when one has changed since (a parameter given a
// value of another type), after which the expression adjusts the constants
// again and compiles anew. The typed steps check the constant they read
// themselves and otherwise take the general way, so a program run with
// constants changed meanwhile still answers as the tree. Conditions compiled
// into steps leave their nodes' values as they were: only values are
// computed into nodes. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/text/like_pattern.h"
#include "engine/core/value/field_types.h"
#include "engine/core/value/variant.h"
#include "engine/expr/node/data_operator.h"

namespace adl {

class TADLCursor;
class TADLExprNode;
class TADLExprNodeField;
class TADLFieldDefs;

class TADLFilterProgram {
public:
  explicit TADLFilterProgram(TADLExprNode& root);
  ~TADLFilterProgram();
  TADLFilterProgram(const TADLFilterProgram&) = delete;
  TADLFilterProgram& operator=(const TADLFilterProgram&) = delete;

  // The root's condition, as GetBooleanValue gives it.
  bool Run();

  TADLExprNode* Root() const { return LRoot; }
  // Whether the tree has only nodes of the expression language itself, whose
  // only use of a record buffer is their columns': SetRecordBuffer then does
  // all that the tree's AssignCursorBuffer does.
  bool SetsRecordBuffers() const { return FKnownNodesOnly; }
  // Points every column of the tree at buffer, and forgets the stored rows'
  // layout (ReadsStoredRowsOf).
  void SetRecordBuffer(uint8_t* buffer);

  // Whether RunOnStoredRow can judge rows stored as defs describe them: the
  // record's null bitmap first, then each fixed-size field at its disk
  // offset (a varchar or BLOB field holds a reference to its value there).
  // True when every node is a step of its own (none left to the tree, no
  // LIKE, whose other patterns ask the tree) and every column is a
  // fixed-size field of defs, stored as in the record buffer, and read from
  // recordBuffer (a column of another row, such as a correlated sub-query's
  // outer row, is not in the stored row). The answer is kept until
  // SetRecordBuffer.
  bool ReadsStoredRowsOf(const TADLFieldDefs& defs, const uint8_t* recordBuffer);
  // Run over a row of that layout in place of the columns' record buffer.
  bool RunOnStoredRow(const uint8_t* row);
  // Asked per record: inline.
  bool ConstantTypesChanged() const {
    for (const TConstant& constant : FConstants)
      if (constant.Value->DataType() != constant.Type) return true;
    return false;
  }
  // Whether the constants were adjusted to the column types with the types
  // they have had since compiling.
  bool ConstantsAdjusted() const { return FConstantsAdjusted; }
  void SetConstantsAdjusted() { FConstantsAdjusted = true; }

  // Marks in fields (a flag by field number, grown as needed) the columns of
  // cursor that the tree under root reads; false when some node may read
  // its record otherwise (a column of another cursor or of an operator, a
  // node of a layer above), so that the whole record is needed.
  static bool MarkColumnsRead(TADLExprNode& root, const TADLCursor* cursor, std::vector<bool>& fields);

  // The nodes compiled into steps of their own and those left to the tree,
  // for tests.
  int32_t CompiledNodeCount() const { return FCompiledNodes; }
  int32_t TreeNodeCount() const { return FTreeNodes; }

  void CheckInvariants() const;

private:
  enum TOpcode : uint8_t {
    opTreeCondition,    // Acc = Node's GetBooleanValue
    opTreeValue,        // Slot A = Node's GetDataValue
    opColumn,           // Column A into its node's value
    opConditionOfValue, // Acc = slot A read as a condition
    opCompare,          // Acc = slot A op slot B
    opCompareInteger,   // the same, column A with constant slot B read in place
    opLikePrefix,       // Acc = column A begins with prefix B
    opIsNull,           // Acc = slot A is NULL (Negate: is not NULL)
    opBetween,          // Acc = slot A between slots B and C
    opInStart,          // Acc = false; to Target when slot A is NULL
    opInItem,           // Acc = true and to Target when slot B matches slot A
    opArithmeticStart,  // the value of Node = slot A
    opArithmetic,       // the value of Node op= slot A
    opArithmeticEnd,
    opIntegerArithmetic,  // the value of Node = integer operation A, else as above
    // Acc = integer operation A of Node op constant slot B and to Target,
    // else on to the opIntegerArithmetic and opCompare that follow
    opCompareIntegerOperation,
    opChangeCase,       // the value of Node = UPPER / LOWER of slot A
    opNot,
    opSetTrue,
    opJumpIfFalse,
    opJumpIfTrue,
  };

  struct TStep {
    TOpcode Code;
    TADLDataOperator Operator = doUNDEFINED;
    bool Negate = false;
    bool TrueFalseNullLogic = false;
    bool CaseInsensitive = false;
    bool PartialKey = false;
    // opCompareInteger, opCompareIntegerOperation: the column or operation
    // is the left operand
    bool ColumnFirst = true;
    // opCompareInteger: the constant's type the common type was found for.
    TADLBaseFieldType ConstantType = bftUnknown;
    int32_t A = -1;
    int32_t B = -1;
    int32_t C = -1;
    int32_t Target = -1;
    TADLExprNode* Node = nullptr;
  };

  // A column read from the record's bytes.
  struct TColumn {
    TADLExprNodeField* Field;
    int32_t Slot;
    int32_t NullByte;
    uint8_t NullMask;
    int32_t Offset;
    int32_t Size;
    TADLBaseFieldType Type;
    // The common type with the constant of an opCompareInteger.
    TADLBaseFieldType CommonType;
    // Where the field lies in a stored row (ReadsStoredRowsOf).
    int32_t StoredOffset = -1;
  };

  // A LIKE pattern that is a prefix, with the pattern text it was made of.
  struct TPrefix {
    TADLLikePrefix Prefix;
    std::vector<uint8_t> PatternBytes;
    int32_t PatternSlot;
  };

  // The operands of an opIntegerArithmetic: each a column read in place
  // (its index in FColumns) or else a slot.
  struct TIntegerOperation {
    int32_t LeftColumn;
    int32_t LeftSlot;
    int32_t RightColumn;
    int32_t RightSlot;
    // A remainder: the divisor of the last record and, once the next one
    // divides by it again (a constant), its inverse, so that each record's
    // remainder is a multiplication.
    int64_t Divisor = 0;
    bool DivisorRepeats = false;
    uint64_t DivisorInverse = 0;
  };

  struct TConstant {
    const TADLVariant* Value;
    TADLBaseFieldType Type;
  };

  // Emits the steps that leave node's condition in the accumulator.
  void CompileCondition(TADLExprNode* node);
  // Emits the steps that compute node's value; the slot that then holds it.
  int32_t CompileValue(TADLExprNode* node);
  bool CompileComparison(TADLExprNode* node);
  bool CompileBoolean(TADLExprNode* node);
  bool CompileIntegerComparison(TADLExprNode* node, TADLExprNode* left, TADLExprNode* right, bool trueFalseNullLogic);
  bool CompileLikePrefix(TADLExprNode* node);
  int32_t CompileArithmetic(TADLExprNode* node);
  // -1 when node is no two-operand + - * % whose first operand is an
  // integer column, a constant or itself such an operation.
  int32_t CompileIntegerArithmetic(TADLExprNode* node);
  // The operand steps of such an operation; its index in FIntegerOperations.
  int32_t CompileIntegerOperands(TADLExprNode* node);
  // The operation's step; the slot of its value.
  int32_t EmitIntegerArithmetic(TADLExprNode* node, int32_t operands);
  // A column whose bytes the program can read: bound to a cursor, no BLOB;
  // -1 otherwise, else its index in FColumns.
  int32_t ColumnOf(TADLExprNode* node);
  int32_t NewSlot(TADLVariant* value);
  int32_t Emit(const TStep& step);
  void EmitTreeCondition(TADLExprNode* node);
  // Collects the columns and constants of the whole tree and tells whether
  // every node is of the expression language's own classes.
  void Survey(TADLExprNode* node);

  // The record a column is read from (the stored row being judged, else its
  // record buffer) and its offset there.
  const uint8_t* ColumnRecord(const TColumn& column) const;
  int32_t ColumnOffset(const TColumn& column) const {
    return FStoredRow != nullptr ? column.StoredOffset : column.Offset;
  }
  // Reads column index into its node's value, or asks the node when no
  // buffer is bound.
  TADLVariant* LoadColumn(const TColumn& column);
  bool RunCompareInteger(const TStep& step);
  bool RunLikePrefix(const TStep& step);
  void RunIntegerArithmetic(const TStep& step);
  // The 64-bit result of operation operationIndex with op and the type it
  // is stored in; false when the general way must compute it.
  bool IntegerOperationResult(int32_t operationIndex, TADLDataOperator op, int64_t& result,
                              TADLBaseFieldType& type);
  // False when the general steps after the guard are to run.
  bool RunCompareIntegerOperation(const TStep& step, bool& acc);
  // The integer an operand holds, read in place; false for NULL, another
  // type or no buffer.
  bool IntegerOperand(int32_t column, int32_t slot, int64_t& value, TADLBaseFieldType& type) const;

  TADLExprNode* LRoot;
  std::vector<TStep> FSteps;
  std::vector<TADLVariant*> FSlots;
  std::vector<TColumn> FColumns;
  std::vector<std::unique_ptr<TPrefix>> FPrefixes;
  std::vector<TIntegerOperation> FIntegerOperations;
  std::vector<TConstant> FConstants;
  // Every column node of the tree, for SetRecordBuffer.
  std::vector<TADLExprNodeField*> FAllFields;
  bool FKnownNodesOnly = true;
  bool FConstantsAdjusted = false;
  // The layout and buffer ReadsStoredRowsOf last answered for, and its
  // answer.
  const TADLFieldDefs* LStoredRowDefs = nullptr;
  const uint8_t* LStoredRowBuffer = nullptr;
  bool FReadsStoredRows = false;
  // The row RunOnStoredRow judges; nullptr otherwise.
  const uint8_t* FStoredRow = nullptr;
  int32_t FCompiledNodes = 0;
  int32_t FTreeNodes = 0;
};

}  // namespace adl
