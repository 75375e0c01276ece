// TADLDataOperator: what an expression node computes, every operator and
// function of the expression language. Ordinals are fixed (the SQL layer
// relies on the comparisons 1 to 6, doAND 8 and the sub-query forms 80 to 84).
#pragma once

#include <cstdint>
#include <string_view>

namespace adl {

enum TADLDataOperator : uint8_t {
  doUNDEFINED, doEQ, doNE, doGT, doLT, doGE, doLE, doNOT, doAND, doOR, doIN, doNOTIN, doBETWEEN, doNOTBETWEEN,
  doLIKE, doNOTLIKE, doISNULLFUNCTION, doISNULL, doISNOTNULL, doTRUE, doFALSE, doADD, doSUB, doMUL, doDIV,
  doCONCAT, doUPPER, doLOWER, doTRIM, doLTRIM, doRTRIM, doLENGTH, doPOS, doSUBString, doSUM, doAVG, doMIN, doMAX,
  doCOUNT, doCOUNTALL, doSYSDATE, doCURRENT_DATE, doCURRENT_TIME, doTODATE, doTOString, doYEAR, doQUARTER,
  doMONTH, doDAY, doWEEKDAY, doDAYOFWEEK, doDAYNAME, doMONTHNAME, doHOUR, doMINUTE, doSECOND, doMSECOND, doABS,
  doCEILING, doFLOOR, doMOD, doPOWER, doRANDOM, doROUND, doSIGN, doTRUNCATE, doBitwiseNOT, doBitwiseAND,
  doBitwiseOR, doSHL, doSHR, doXOR, doHEX, doCAST, doLASTAUTOINC, doTOBLOB, doCUMSUM, doCUMPROD, doGROUP_CONCAT,
  doNULLIFFUNCTION, doSubQuery, doSubQueryIN, doSubQueryEXISTS, doSubQueryANY, doSubQueryALL, doDAYOFYEAR,
  doISOWEEK, doWEEK, doSTDDEV, doASCII, doCHR, doREPEAT, doREPLACE, doEXP, doLOG, doLOG10, doCOS, doSIN, doACOS,
  doASIN, doATAN, doATAN2, doCOT, doTAN, doSQR, doSQRT, doDEGREES, doRADIANS, doPI
};

inline constexpr int DataOperatorCount = 109;

// The operator's text in messages and node descriptions; "unknown" for the
// operators that have none.
std::string_view DataOperatorToStr(TADLDataOperator op);

}  // namespace adl
