// What a cursor holds of the layers above to restrict its records: its
// filter expressions (the expression language's TADLExpression derives from
// TADLExpressionBase) and the record bitmap of its filters and ranges (the
// table engine's TADLRecordBitmap derives from TADLRecordBitmapBase).
//
// The cursor owns them and frees them through these bases; it never calls
// them otherwise. Whoever reads one back knows the type it made.
#pragma once

namespace adl {

class TADLExpressionBase {
public:
  virtual ~TADLExpressionBase() = default;
};

class TADLRecordBitmapBase {
public:
  virtual ~TADLRecordBitmapBase() = default;
};

}  // namespace adl
