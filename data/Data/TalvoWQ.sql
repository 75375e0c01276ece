CREATE TABLE Options
(
[OP_KEY] WideString(25) NOT NULL,
[OP_Username] WideString(100),
[OP_DBVersion] Integer,
[OP_WinMax] Boolean,
[OP_WinLeft] Integer,
[OP_WinTop] Integer,
[OP_WinHeight] Integer,
[OP_WinWidth] Integer,
[OP_bWindows] Boolean,
[OP_bMetro] Boolean,
[OP_bAC] Boolean,
[OP_SkinDirAC] WideString(1000),
[OP_SkinNameAC] WideString(200),
[OP_SkinMetro] WideString(200),
[OP_Lang] WideString(10),
[OP_EBK] WideString(1000),
[OP_iSkin] Integer,
[OP_iStyle] Integer,
[OP_Start] Integer,
[OP_OpenDialogPath] WideString(1000),
PRIMARY KEY [IDX_PRIMARY] (OP_KEY)
);

CREATE TABLE Category
(
[CA_KEY] WideString(25) NOT NULL,
[CA_Name] WideString(200),
[CA_Parent1] WideString(25),
[CA_Parent2] WideString(25),
PRIMARY KEY [IDX_PRIMARY] (CA_KEY)
);
CREATE INDEX IDX_CA_Parent1 ON Category (CA_Parent1);
CREATE INDEX IDX_CA_Parent2 ON Category (CA_Parent2);

CREATE TABLE Knowledge
(
[KL_KEY] WideString(25) NOT NULL,
[KL_Name] WideString(80),
[KL_Inhalt] WideMemo,
[KL_Quelle] WideString(200),
[KL_Erfasst] DateTime,
[KL_Geaendert] DateTime,
[KL_Adresse] WideMemo,
[KL_EMail] WideString(200),
[KL_Inet] WideString(200),
[KL_DocCount] Integer,
[CA_KEY] WideString(25),
[SU_KEY1] WideString(25),
[SU_KEY2] WideString(25),
[SU_KEY3] WideString(25),
PRIMARY KEY [IDX_PRIMARY] (KL_KEY)
);
CREATE INDEX IDX_KL_CA_KEY ON Knowledge (CA_KEY);
CREATE INDEX IDX_KL_Name ON Knowledge (KL_Name);

CREATE TABLE Suchbegriffe
(
[SU_KEY] WideString(25) NOT NULL,
[SU_Name] WideString(80),
PRIMARY KEY [IDX_PRIMARY] (SU_KEY)
);

CREATE TABLE Documents
(
[DO_KEY] WideString(25) NOT NULL,
[KL_KEY] WideString(25),
[DO_Name] WideString(80),
[DO_Path] WideString(1000),
[DO_PathOriginal] WideString(1000),
[DO_Imported] Boolean,
[DO_Date] Date,
[DO_Desc] WideMemo,
PRIMARY KEY [IDX_PRIMARY] (DO_KEY)
);
CREATE INDEX IDX_DO_KL_KEY ON Documents (KL_KEY);

CREATE TABLE Forms
(
[FM_Name] WideString(100) NOT NULL,
[FM_Max] Boolean,
[FM_Left] Integer,
[FM_Top] Integer,
[FM_Width] Integer,
[FM_Height] Integer,
[FM_RefreshAfterSave] Boolean,
PRIMARY KEY [IDX_PRIMARY] (FM_Name)
);

CREATE TABLE Searches
(
[SE_KEY] WideString(25) NOT NULL,
[SE_Name] WideString(200),
[SE_Created] Date,
[SE_LastSaved] Date,
[SE_CAKEY1] WideString(25),
[SE_SUKEY1] WideString(25),
[SE_SUKEY2] WideString(25),
[SE_SUKEY3] WideString(25),
[SE_KLName] WideString(200),
[SE_KLInhalt] WideString(200),
[SE_KLQuelle] WideString(200),
[SE_KLAdresse] WideString(200),
[SE_KLEMail] WideString(200),
[SE_KLInet] WideString(200),
[SE_DOName] WideString(200),
[SE_DODesc] WideString(200),
[SE_KLErstellt1] Date,
[SE_KLErstellt2] Date,
[SE_KLHasDocs] Integer,
[SE_KLErstellt1Value] Integer,
[SE_KLErstellt2Value] Integer,
[SE_SUKey1Value] Integer,
[SE_SUKey2Value] Integer,
[SE_SUKey3Value] Integer,
PRIMARY KEY [IDX_PRIMARY] (SE_KEY)
);
CREATE INDEX IDX_SE_Name ON Searches (SE_Name);

INSERT INTO Options
(OP_KEY, OP_Username, OP_DBVersion, OP_WinMax, OP_WinLeft, OP_WinTop, OP_WinHeight, OP_WinWidth,
OP_bWindows, OP_bMetro, OP_bAC, OP_SkinDirAC, OP_SkinNameAC, OP_SkinMetro, OP_Lang, OP_EBK,
OP_iSkin, OP_iStyle, OP_Start, OP_OpenDialogPath)
VALUES ('1', '', 202, False, 100, 50, 760, 1100,
True, False, False, '', '', '', 'DE', '',
1, 1, 1, '');
