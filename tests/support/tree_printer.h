// Test helper: an expression tree as one line of prefix notation, so that a
// test states the shape it expects as text.
//
//   constants   1, 2.5, 'text', NULL, TRUE / FALSE
//   columns     name or table.name
//   the rest    (OP child ...), OP the operator's text or name below; a
//               concatenation prints "||", the Boolean OR "OR"; CAST adds
//               its type, TRIM's long form its side, DATEADD / DATEDIFF
//               their part as "part<ordinal>", an aggregate DISTINCT and
//               DESC; LASTAUTOINC prints (LASTAUTOINC table.column).
#pragma once

#include <string>

#include "engine/core/value/field_types.h"
#include "engine/expr/node/aggregate_node.h"
#include "engine/expr/node/cast_node.h"
#include "engine/expr/node/const_node.h"
#include "engine/expr/node/date_function_nodes.h"
#include "engine/expr/node/field_node.h"
#include "engine/expr/node/string_function_node.h"
#include "engine/expr/node/system_node.h"
#include "rtl/text/code_page.h"

namespace adl::test {

// Operators whose DataOperatorToStr text is "unknown".
inline std::string OperatorName(TADLDataOperator op) {
  // The cases here win over the engine's own text. An operator without a case falls to the default
  // and prints whatever DataOperatorToStr returns, so changing a string on either path changes the
  // text tests must expect.
  switch (op) {
    case doIN: return "IN";
    case doNOTIN: return "NOT IN";
    case doBETWEEN: return "BETWEEN";
    case doNOTBETWEEN: return "NOT BETWEEN";
    case doTRUE: return "IS TRUE";
    case doFALSE: return "IS FALSE";
    case doLENGTH: return "LENGTH";
    case doPOS: return "POS";
    case doSUBString: return "SUBSTRING";
    case doSYSDATE: return "SYSDATE";
    case doCURRENT_DATE: return "CURRENT_DATE";
    case doCURRENT_TIME: return "CURRENT_TIME";
    case doTODATE: return "TODATE";
    case doTOString: return "TOSTRING";
    case doMONTH: return "MONTH";
    case doDAYNAME: return "DAYNAME";
    case doMONTHNAME: return "MONTHNAME";
    case doABS: return "ABS";
    case doCEILING: return "CEILING";
    case doFLOOR: return "FLOOR";
    case doMOD: return "MOD";
    case doPOWER: return "POWER";
    case doRANDOM: return "RANDOM";
    case doROUND: return "ROUND";
    case doSIGN: return "SIGN";
    case doTRUNCATE: return "TRUNCATE";
    case doBitwiseNOT: return "~";
    case doBitwiseAND: return "&";
    case doBitwiseOR: return "|";
    case doSHL: return "SHL";
    case doSHR: return "SHR";
    case doXOR: return "XOR";
    case doHEX: return "HEX";
    case doCAST: return "CAST";
    case doTOBLOB: return "TOBLOB";
    case doNULLIFFUNCTION: return "NULLIF";
    default: return std::string(DataOperatorToStr(op));
  }
}

// Works by recursion: null, column and constant nodes return at once, and any other node builds a
// head word, adds its qualifiers, then prints its children in index order. A doMOD node over
// column a and constant 2 gives "(MOD a 2)".
inline std::string PrintTree(TADLExprNode* node) {
  // A null child still prints a word, so the operands after it keep their places in the text.
  if (node == nullptr) return "nil";
  if (auto* field = dynamic_cast<TADLExprNodeField*>(node)) {
    const std::u16string name =
        field->TableName().empty() ? field->FieldName() : field->TableName() + u"." + field->FieldName();
    return rtl::WideToAnsi(name);
  }
  if (dynamic_cast<TADLExprNodeConst*>(node) != nullptr) {
    const TADLVariant& value = node->Value();
    // Null is tested before the type, so a logical or string constant that holds null prints NULL
    // and not FALSE or ''.
    if (value.IsNull()) return "NULL";
    if (value.DataType() == bftLogical) return value.AsBoolean() ? "TRUE" : "FALSE";
    // The quotes keep the string '1' apart from the number 1 in the expected text.
    if (value.IsStringDataType()) return "'" + value.AsString() + "'";
    return value.AsString();
  }
  std::string text = "(";
  // The class name is checked before the operator, so for these two classes the operator is never
  // consulted. Wrapping it in std::string makes == compare characters instead of pointers.
  const char* className = node->ClassName();
  if (std::string(className) == "TADLExprNodeCoalesceFunction") {
    text += "COALESCE";
  } else if (std::string(className) == "TADLExprNodeCase") {
    text += "CASE";
  } else if (auto* cast = dynamic_cast<TADLExprNodeCast*>(node)) {
    text += "CAST " + std::string(AdvancedFieldTypeToSQLName(cast->CastType()));
  } else if (auto* system = dynamic_cast<TADLExprNodeSystem*>(node)) {
    text += "LASTAUTOINC " + rtl::WideToAnsi(system->TableName() + u"." + system->ColumnName());
  } else {
    text += OperatorName(node->Operator());
  }
  // The side is printed only when there are two children; a doTRIM node with one child shows just
  // its operator. A side that is neither leading nor trailing prints as BOTH.
  if (auto* function = dynamic_cast<TADLExprNodeStringFunction*>(node);
      function != nullptr && node->Operator() == doTRIM && node->ChildrenCount() == 2)
    text += function->TrimType() == attLeading ? " LEADING" : function->TrimType() == attTrailing ? " TRAILING" : " BOTH";
  // Qualifiers go before the children, DISTINCT ahead of DESC, and each brings its own leading
  // space.
  if (auto* aggregate = dynamic_cast<TADLExprNodeAggregated*>(node)) {
    if (aggregate->Distinct()) text += " DISTINCT";
    if (aggregate->Desc()) text += " DESC";
  }
  // The part is printed as its number, so renumbering the date parts would change the expected
  // text.
  if (auto* add = dynamic_cast<TADLExprNodeDateAddFunction*>(node)) text += " part" + std::to_string(add->DatePart());
  if (auto* diff = dynamic_cast<TADLExprNodeDateDiffFunction*>(node)) text += " part" + std::to_string(diff->DatePart());
  // Each child adds its own leading space, so a node without children closes cleanly, as in
  // "(CURRENT_DATE)".
  for (int32_t i = 0; i < node->ChildrenCount(); ++i) text += " " + PrintTree(node->Child(i));
  return text + ")";
}

}  // namespace adl::test
