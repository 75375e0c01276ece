/*
 * Computes a result in Value and returns a pointer to it, so the next evaluation of the same node
 * overwrites what an earlier caller was given. GetDataValue first serves the operators that load
 * no operand into Value themselves (RANDOM, PI and the running totals), then the table of
 * one-operand functions, then a switch over the rest. A running total is the exception to
 * recomputing: it survives in Value between calls, and FPriorValue records that it has started.
 * GetDataType and GetDataSize answer from the operator and the children's declared types, without
 * evaluating anything.
 */
#include "engine/expr/node/arithmetic_node.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"

namespace adl {

namespace {

// The math functions of one operand and their parameter-count codes.
struct TMathFunction {
  TADLDataOperator Op;
  int32_t Code;
  // Called on Value after the operand is loaded, so an entry must be an in-place operation without
  // parameters.
  void (TADLVariant::*Apply)();
};

// An operator listed here is finished by the loop in GetDataValue and never reaches its switch.
constexpr TMathFunction MathFunctions[] = {
    {doEXP, 12485, &TADLVariant::ExpData},         {doLOG10, 12487, &TADLVariant::Log10Data},
    {doCOS, 12493, &TADLVariant::CosData},         {doSIN, 12494, &TADLVariant::SinData},
    {doACOS, 12497, &TADLVariant::AcosData},       {doASIN, 12498, &TADLVariant::AsinData},
    {doATAN, 12499, &TADLVariant::AtanData},       {doCOT, 12504, &TADLVariant::CotData},
    {doTAN, 12505, &TADLVariant::TanData},         {doSQR, 12509, &TADLVariant::SqrData},
    {doSQRT, 12510, &TADLVariant::SqrtData},       {doDEGREES, 12515, &TADLVariant::DegreesData},
    {doRADIANS, 12516, &TADLVariant::RadiansData},
};

// Decides which running totals keep the operand's declared type; currency counts as floating point
// here.
bool IsFloatType(TADLAdvancedFieldType type) {
  return type == aftSingle || type == aftDouble || type == aftExtended || type == aftCurrency;
}

}  // namespace

TADLExprNodeArithmetic::TADLExprNodeArithmetic(TADLExpression* parentExpr, TADLDataOperator op, TNodePtr node)
    : TADLExprNode(parentExpr, op, std::move(node), true, false) {}

TADLExprNodeArithmetic::~TADLExprNodeArithmetic() = default;

// The bounds check of at() matters: operators without an arity check, such as doDIV given one
// operand, fail here instead of reading past the children.
TADLVariant* TADLExprNodeArithmetic::Operand(std::size_t index) {
  TADLVariant* value = Children.at(index)->GetDataValue();
  if (value == nullptr) throw EADLException(12384, msg::SNilPointer);
  return value;
}

// Only too few operands are an error; surplus ones pass unnoticed.
void TADLExprNodeArithmetic::CheckArity(int32_t expected, int32_t code) const {
  if (ChildrenCount() < expected)
    throw EADLException(code, msg::SInvalidParameterCount,
                        {std::string(DataOperatorToStr(FOperator)), ChildrenCount(), expected});
}

TADLVariant* TADLExprNodeArithmetic::GetDataValue() {
  const std::size_t count = Children.size();
  switch (FOperator) {
    case doRANDOM:
      // An operand is used only when it is the sole one; any other count draws without an
      // argument.
      FValue.RandomData(count == 1 ? Operand(0) : nullptr);
      return &FValue;
    case doPI:
      FValue.PiData();
      return &FValue;
    case doCUMSUM:
    case doCUMPROD:
      // Every call is one step of the total, so evaluating the node twice for one row adds or
      // multiplies that row twice.
      Accumulate();
      return &FValue;
    default:
      break;
  }
  for (const TMathFunction& f : MathFunctions) {
    if (f.Op != FOperator) continue;
    CheckArity(1, f.Code);
    FValue.Assign(Operand(0), false);
    (FValue.*f.Apply)();
    return &FValue;
  }
  if (FOperator == doLOG) CheckArity(1, 12486);
  // Checked before any operand is loaded, so ATAN2 with one operand raises 12500 rather than
  // failing on the missing second child.
  if (FOperator == doATAN2) CheckArity(2, 12500);
  // Value is reused from row to row; 0 lifts any length limit before the new operand arrives.
  FValue.SetMaxStrLen(0);
  FValue.Assign(Operand(0), false);
  switch (FOperator) {
    case doADD:
      // Folds all operands from left to right: 2, 3 and 4 give 2 + 3 = 5, then 9. The limit is
      // lifted again around each step so that it cannot cut the next result.
      for (std::size_t i = 1; i < count; ++i) {
        FValue.SetMaxStrLen(0);
        FValue.Add(*Operand(i));
      }
      FValue.SetMaxStrLen(0);
      break;
    case doSUB:
      // A single operand means the unary minus; otherwise exactly the first two operands count.
      if (count == 1)
        FValue.InvertValue();
      else
        FValue.Sub(*Operand(1));
      break;
    case doMUL:
      // With one operand the loop does not run and the operand itself is the product.
      for (std::size_t i = 1; i < count; ++i) FValue.Mul(*Operand(i));
      break;
    case doDIV: FValue.Division(*Operand(1)); break;
    case doMOD: FValue.ModData(*Operand(1)); break;
    case doPOWER: FValue.PowerData(*Operand(1)); break;
    case doABS: FValue.AbsData(); break;
    case doCEILING: FValue.CeilingData(); break;
    case doFLOOR: FValue.FloorData(); break;
    case doSIGN: FValue.SignData(); break;
    case doROUND: FValue.RoundData(count > 1 ? Operand(1) : nullptr); break;
    case doTRUNCATE: FValue.TruncateData(count > 1 ? Operand(1) : nullptr); break;
    case doBitwiseNOT: FValue.NotData(); break;
    case doBitwiseAND: FValue.AndData(*Operand(1)); break;
    case doBitwiseOR: FValue.OrData(*Operand(1)); break;
    case doXOR: FValue.XorData(*Operand(1)); break;
    case doSHL: FValue.ShlData(*Operand(1)); break;
    case doSHR: FValue.ShrData(*Operand(1)); break;
    case doHEX:
      // The format defaults to the enumeration's value 0 when no second operand is given.
      FValue.HexData(static_cast<TADLHexStringFormat>(count > 1 ? Operand(1)->AsInteger() : 0));
      break;
    case doLOG: FValue.LogData(count > 1 ? Operand(1) : nullptr); break;
    case doATAN2: FValue.Atan2Data(*Operand(1)); break;
    default:
      throw EADLException(30121, msg::SUnknownOperator, {std::string(DataOperatorToStr(FOperator))});
  }
  return &FValue;
}

// The total lives in Value; a NULL row leaves it as it is. A first NULL
// starts it at 0 (sum) or 1 (product).
void TADLExprNodeArithmetic::Accumulate() {
  // The rows NULL, 5, NULL, 7 give the sums 0, 5, 5, 12 and the products 1, 5, 5, 35.
  const bool sum = FOperator == doCUMSUM;
  if (Children.empty())
    throw EADLException(sum ? 11766 : 11767, msg::SInvalidParameterCount,
                        {std::string(DataOperatorToStr(FOperator)), 0, 1});
  const TADLVariant* v = Operand(0);
  // Tested before any state changes, so a rejected value leaves the total as it was. A NULL passes
  // whatever its type.
  if (!v->IsNull() && !v->IsNumericDataType())
    throw EADLException(sum ? 11765 : 11768, msg::SNotNumericArgument, {sum ? u"CUMSUM" : u"CUMPROD"});
  // A missing FPriorValue marks the first row. It is created before the NULL test, so a leading
  // NULL also starts the total and the next row is added to it.
  if (!FPriorValue) {
    FPriorValue = std::make_unique<TADLVariant>();
    FPriorValue->Assign(v, true);
    if (!v->IsNull()) {
      // Passes true, unlike the linked loads in GetDataValue: the total has to outlast the
      // operand's value for this row.
      FValue.Assign(v, true);
    } else if (v->IsIntegerDataType()) {
      // An integer operand starts in 64 bits whatever its own width, matching the aftLargeint that
      // GetDataType declares for it.
      FValue.Clear(bftSignedInt64);
      FValue.SetAsInt64(sum ? 0 : 1);
    } else {
      FValue.Clear(bftExtended);
      FValue.SetAsExtended(sum ? 0 : 1);
    }
    return;
  }
  if (v->IsNull()) return;
  FPriorValue->Assign(v, true);
  if (sum)
    FValue.Add(*v);
  else
    FValue.Mul(*v);
}

TADLAdvancedFieldType TADLExprNodeArithmetic::GetDataType() {
  const std::size_t count = Children.size();
  switch (FOperator) {
    case doMOD:
    case doCEILING:  // the whole part of any number fits only 64 bits
    case doFLOOR:
      return aftLargeint;
    case doHEX:
      return aftString;
    case doROUND:
    case doTRUNCATE:
      return count > 1 ? aftString : aftLargeint;
    case doRANDOM:
      return count == 0 ? aftExtended : aftInteger;
    case doPOWER:
      return count > 0 && IsIntegerFieldType(AdvancedFieldTypeToBaseFieldType(Children[0]->GetDataType()))
                 ? aftLargeint
                 : aftExtended;
    case doCUMSUM:
    case doCUMPROD: {
      if (count == 0) return aftUnknown;
      const TADLAdvancedFieldType type = Children[0]->GetDataType();
      // Every type that is not floating point is declared as 64-bit, so a 32-bit column's total
      // may outgrow the column.
      return IsFloatType(type) ? type : aftLargeint;
    }
    case doPI:
      return aftExtended;
    default:
      return TADLExprNode::GetDataType();
  }
}

int32_t TADLExprNodeArithmetic::GetDataSize() {
  // The same condition under which GetDataType declares a string, so that string comes with a
  // size.
  if ((FOperator == doROUND || FOperator == doTRUNCATE) && Children.size() > 1) return 324;
  return TADLExprNode::GetDataSize();
}

TADLExprNode::TNodePtr TADLExprNodeArithmetic::CreateEmptyCopy(TADLExpression* parentExpr) const {
  return std::make_unique<TADLExprNodeArithmetic>(parentExpr, doUNDEFINED, nullptr);
}

void TADLExprNodeArithmetic::Assign(const TADLExprNode* source) {
  TADLExprNode::Assign(source);
  // Without a prior value the next Accumulate takes its first-row branch and replaces whatever
  // total Value holds.
  FPriorValue.reset();
}

}  // namespace adl
