#include "app/data/data_module.h"

#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/table/table.h"
#include "rtl/db/dataset/data_source.h"

namespace app {

Tdm_WQT* dm_WQT = nullptr;

namespace {

adl::TADLQuery* NewQuery(rtl::TComponent* owner, std::u16string_view name) {
  auto* query = rtl::TComponent::Create<adl::TADLQuery>(owner);
  query->SetName(name);
  query->SetDatabaseName(kDatabaseName);
  return query;
}

rtl::TDataSource* NewSource(rtl::TComponent* owner, std::u16string_view name, rtl::TDataSet* dataSet) {
  auto* source = rtl::TComponent::Create<rtl::TDataSource>(owner);
  source->SetName(name);
  source->SetDataSet(dataSet);
  return source;
}

}  // namespace

void SetKnowledgeBaseParams(adl::TADLDatabase& database) {
  database.SetInMemory(false);
  database.SetExclusive(false);
  database.SetCaseInsensitive(false);
  database.Options().SetPageSize(4096);
  database.Options().SetExtentPageCount(8);
  database.Options().SetMaxSessionCount(405);
  database.Options().SetRandomSearchRetryCount(10);
  database.LockParams().SetDelay(1);
  database.LockParams().SetRetryCount(1000);
  // The crypto and backup editors start as the knowledge base wants them:
  // no encryption, no compression, blocks of 102400 bytes.
}

Tdm_WQT::Tdm_WQT(rtl::TComponent* owner) : rtl::TComponent(owner) {
  SetName(u"dm_WQT");
  adldbWQT = Create<adl::TADLDatabase>(this);
  adldbWQT->SetName(u"adldbWQT");
  adldbWQT->SetDatabaseName(kDatabaseName);
  adldbWQT->SetSessionName("Default");
  SetKnowledgeBaseParams(*adldbWQT);
  qryOpt = NewQuery(this, u"qryOpt");
  qrySU = NewQuery(this, u"qrySU");
  qryCat = NewQuery(this, u"qryCat");
  qryKL = NewQuery(this, u"qryKL");
  qryTmp = NewQuery(this, u"qryTmp");
  qryTmp2 = NewQuery(this, u"qryTmp2");
  qryFM = NewQuery(this, u"qryFM");
  qryDO = NewQuery(this, u"qryDO");
  qrySE = NewQuery(this, u"qrySE");
  qryNT = NewQuery(this, u"qryNT");
  tblOpt = Create<adl::TADLTable>(this);
  tblOpt->SetName(u"tblOpt");
  tblOpt->SetDatabaseName(kDatabaseName);
  tblOpt->SetTableName(u"Options");
  tblOpt->SetMemoryTableAllocBy(1000);
  DSOpt = NewSource(this, u"DSOpt", qryOpt);
  DSSU = NewSource(this, u"DSSU", qrySU);
  DSCA = NewSource(this, u"DSCA", qryCat);
  DSKL = NewSource(this, u"DSKL", qryKL);
  DSDO = NewSource(this, u"DSDO", qryDO);
  if (dm_WQT == nullptr) dm_WQT = this;
}

Tdm_WQT::~Tdm_WQT() {
  if (dm_WQT == this) dm_WQT = nullptr;
  // The datasets close before the database they run on goes.
  DestroyComponents();
}

}  // namespace app
