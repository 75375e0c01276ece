// Tdm_WQT: the program's database module. It owns the one database
// component of the program, adldbWQT, and every query the main window and
// the dialogs run, all on the database name "ADLDB_WQT". The component is
// not connected here: the main window's first activation names the
// knowledge-base file and connects it.
//
// qryTmp and qryTmp2 serve many operations in turn: whoever uses one
// replaces its whole SQL text first (app/sql/statement.h). The grids' data
// sources DSKL, DSSU and DSDO show qryKL, qrySU and qryDO.
//
// Made by the program's start before the main window, owned by the
// application object, reached through the global dm_WQT.
// User-interface thread only.
#pragma once

#include "rtl/component/component.h"

namespace rtl {
class TDataSource;
}

namespace adl {
class TADLDatabase;
class TADLQuery;
class TADLTable;
}  // namespace adl

namespace app {

// The database name every dataset of the program names.
inline constexpr std::string_view kDatabaseName = "ADLDB_WQT";

// The settings the knowledge base is made and opened with: no encryption,
// no compression, pages of 4096 bytes.
void SetKnowledgeBaseParams(adl::TADLDatabase& database);

class Tdm_WQT : public rtl::TComponent {
public:
  explicit Tdm_WQT(rtl::TComponent* owner);
  ~Tdm_WQT() override;
  const char* ClassName() const override { return "Tdm_WQT"; }

  // Owned as components, in this order.
  adl::TADLDatabase* adldbWQT;
  adl::TADLQuery* qryOpt;
  adl::TADLQuery* qrySU;
  adl::TADLQuery* qryCat;
  adl::TADLQuery* qryKL;
  adl::TADLQuery* qryTmp;
  adl::TADLQuery* qryTmp2;
  adl::TADLQuery* qryFM;
  adl::TADLQuery* qryDO;
  adl::TADLQuery* qrySE;
  adl::TADLQuery* qryNT;
  adl::TADLTable* tblOpt;
  rtl::TDataSource* DSOpt;
  rtl::TDataSource* DSSU;
  rtl::TDataSource* DSCA;
  rtl::TDataSource* DSKL;
  rtl::TDataSource* DSDO;
};

extern Tdm_WQT* dm_WQT;

}  // namespace app
