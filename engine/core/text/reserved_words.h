// The reserved words of the SQL dialect and their name hashes.
//
// TReservedWord numbers the 379 words in their fixed order (ordinals matter:
// the lexer and the type-name routines index by them), then rwNone.
// ReservedWords holds their upper-case texts, ReservedWordHashes their
// GetNameHashW values; both are constant tables, ready before any code runs.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace adl {

enum TReservedWord : uint16_t {
  rwABSOLUTE, rwACTION, rwADD, rwALL, rwALLOCATE, rwALTER, rwAND, rwANY, rwARE, rwAS, rwASC,
  rwASSERTION, rwAT, rwAUTHORIZATION, rwAVG, rwBEGIN, rwBETWEEN, rwBIT, rwBIT_LENGTH, rwBOTH, rwBY,
  rwCASCADE, rwCASCADED, rwCASE, rwCAST, rwCATALOG, rwCHAR, rwCHARACTER, rwCHAR_LENGTH,
  rwCHARACTER_LENGTH, rwCHECK, rwCLOSE, rwCOALESCE, rwCOLLATE, rwCOLLATION, rwCOLUMN, rwCOMMIT,
  rwCONNECT, rwCONNECTION, rwCONSTRAINT, rwCONSTRAINTS, rwCONTINUE, rwCONVERT, rwCORRESPONDING,
  rwCOUNT, rwCREATE, rwCROSS, rwCURRENT, rwCURRENT_DATE, rwCURRENT_TIME, rwCURRENT_TIMESTAMP,
  rwCURRENT_USER, rwCURSOR, rwDATE, rwDAY, rwDEALLOCATE, rwDEC, rwDECIMAL, rwDECLARE, rwDEFAULT,
  rwDEFERRABLE, rwDEFERRED, rwDELETE, rwDESC, rwDESCRIBE, rwDESCRIPTOR, rwDIAGNOSTICS,
  rwDISCONNECT, rwDISTINCT, rwDOMAIN, rwDOUBLE, rwDROP, rwELSE, rwEND, rwEND_EXEC, rwESCAPE,
  rwEXCEPT, rwEXCEPTION, rwEXEC, rwEXECUTE, rwEXISTS, rwEXTERNAL, rwEXTRACT, rwFALSE, rwFETCH,
  rwFIRST, rwFLOAT, rwFOR, rwFOREIGN, rwFOUND, rwFROM, rwFULL, rwGET, rwGLOBAL, rwGO, rwGOTO,
  rwGRANT, rwGROUP, rwHEX, rwHAVING, rwHOUR, rwIDENTITY, rwIF, rwIMMEDIATE, rwIN, rwINDICATOR,
  rwINITIALLY, rwINNER, rwINPUT, rwINSENSITIVE, rwINSERT, rwINT, rwINTEGER, rwINTERSECT,
  rwINTERVAL, rwINTO, rwIS, rwISNULL, rwISOLATION, rwJOIN, rwKEY, rwLANGUAGE, rwLAST, rwLEADING,
  rwLEFT, rwLEVEL, rwLIKE, rwLOCAL, rwLOWER, rwMATCH, rwMAX, rwMEMORY, rwMIME64, rwMIN, rwMINUS,
  rwMINUTE, rwMODULE, rwMONTH, rwNAMES, rwNATIONAL, rwNATURAL, rwNAnsiChar, rwNEXT, rwNO,
  rwNOFLUSH, rwNOT, rwNULL, rwNULLIF, rwNUMERIC, rwOCTET_LENGTH, rwOF, rwON, rwONLY, rwOPEN,
  rwOPTION, rwOR, rwORDER, rwOUTER, rwOUTPUT, rwOVERLAPS, rwPAD, rwPARTIAL, rwPOSITION,
  rwPRECISION, rwPREPARE, rwPRESERVE, rwPRIMARY, rwPRIOR, rwPRIVILEGES, rwPROCEDURE, rwPUBLIC,
  rwREAD, rwREAL, rwREFERENCES, rwRELATIVE, rwRESTRICT, rwREVOKE, rwRIGHT, rwROLLBACK, rwROWS,
  rwSCHEMA, rwSCROLL, rwSECOND, rwSECTION, rwSELECT, rwSESSION, rwSESSION_USER, rwSET, rwSIZE,
  rwSMALLINT, rwSOME, rwSPACE, rwSQL, rwSQLCODE, rwSQLERROR, rwSQLSTATE, rwSTART, rwSUBSTRING,
  rwSUM, rwSYSTEM_USER, rwTABLE, rwTEMPORARY, rwTHEN, rwTIME, rwTIMESTAMP, rwTIMEZONE_HOUR,
  rwTIMEZONE_MINUTE, rwTO, rwTOP, rwTRAILING, rwTRANSACTION, rwTRANSLATE, rwTRANSLATION, rwTRIM,
  rwTRUE, rwUNION, rwUNIQUE, rwUNKNOWN, rwUPDATE, rwUPPER, rwUSAGE, rwUSER, rwUSING, rwVALUE,
  rwVALUES, rwVARCHAR, rwVARYING, rwVIEW, rwWHEN, rwWHENEVER, rwWHERE, rwWITH, rwWORK, rwWRITE,
  rwYEAR, rwZONE, rwPASSWORD, rwBLOBBLOCKSIZE, rwBLOBCOMPRESSIONMODE, rwBLOBCOMPRESSIONALGORITHM,
  rwLAST_AUTOINC, rwMODIFY, rwNEW, rwINDEX, rwNOCASE, rwLTRIM, rwRTRIM, rwPOS, rwLENGTH, rwSYSDATE,
  rwNOW, rwTOBLOB, rwTODATE, rwTOSTRING, rwAUTOINDEXES, rwNOAUTOINDEXES, rwINCREMENT, rwLASTVALUE,
  rwMAXVALUE, rwMINVALUE, rwCYCLED, rwNOMAXVALUE, rwNOMINVALUE, rwNOCYCLED, rwINITIALVALUE,
  rwRENAME, rwQUARTER, rwWEEKDAY, rwDAYOFWEEK, rwDAYNAME, rwMONTHNAME, rwMSECOND, rwABS, rwCEILING,
  rwCEIL, rwFLOOR, rwMOD, rwPOWER, rwPOW, rwRANDOM, rwRAND, rwROUND, rwSIGN, rwTRUNCATE, rwTRUNC,
  rwSHL, rwSHR, rwXOR, rwDATABASE, rwFILE, rwPAGESIZE, rwMAXSESSIONSCOUNT, rwCUMSUM, rwCUMPROD,
  rwGROUP_CONCAT, rwCOMMENT, rwTABLES, rwFUNCTION, rwVAR, rwRESULT, rwFIXEDCHAR, rwVARCHAR2,
  rwSTRING, rwWIDECHAR, rwFIXEDWIDECHAR, rwWIDESTRING, rwWIDEVARCHAR, rwSIGNEDINT16, rwSIGNEDINT32,
  rwSIGNEDINT64, rwLARGEINT, rwINT64, rwUNSIGNEDINT16, rwWORD, rwSIGNEDINT8, rwSHORTINT,
  rwUNSIGNEDINT8, rwBYTE, rwUNSIGNEDINT32, rwCARDINAL, rwAUTOINC, rwAUTOINCSHORTINT,
  rwAUTOINCSMALLINT, rwAUTOINCINTEGER, rwAUTOINCLARGEINT, rwAUTOINCBYTE, rwAUTOINCWORD,
  rwAUTOINCCARDINAL, rwSINGLE, rwEXTENDED, rwLOGICAL, rwBOOLEAN, rwBOOL, rwCURRENCY, rwMONEY,
  rwDATETIME, rwBYTES, rwVARBYTES, rwGRAPHIC, rwMEMO, rwCLOB, rwFORMATTEDMEMO, rwWIDEMEMO,
  rwWIDECLOB, rwDATEADD, rwDATEDIFF, rwWEEK, rwMILLISECOND, rwFLUSH, rwEMPTY, rwIFNULL,
  rwDAYOFYEAR, rwISOWEEK, rwSTDDEV, rwSTDEV, rwCONCAT, rwASCII, rwCHR, rwREPEAT, rwREPLACE, rwEXP,
  rwLOG, rwLN, rwLOG10, rwCOS, rwSIN, rwACOS, rwASIN, rwATAN, rwATAN2, rwCOT, rwTAN, rwSQR, rwSQRT,
  rwSQUARE, rwDEGREES, rwRADIANS, rwPI, rwDIV, rwNone,
};

inline constexpr int32_t ReservedWordCount = 379;

extern const std::array<std::u16string_view, ReservedWordCount> ReservedWords;
extern const std::array<uint32_t, ReservedWordCount> ReservedWordHashes;

// The reserved word `word` is, in any case; rwNone when it is none. The hash
// finds the candidate and the text confirms it, so a word that merely shares
// a reserved word's hash is not taken for it.
TReservedWord FindReservedWord(std::u16string_view word);

// The text of a reserved word ("END-EXEC" for rwEND_EXEC); empty for rwNone.
// The parsers quote it in their messages.
std::u16string_view ReservedWordToStr(TReservedWord word);

}  // namespace adl
