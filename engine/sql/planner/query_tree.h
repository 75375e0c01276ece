// The operator tree of a query expression: each SELECT's own tree, one
// union operator per UNION, EXCEPT or INTERSECT (CORRESPONDING BY columns
// matched by name), and at the root the ORDER BY the last SELECT that had
// one brought, else the statement's own.
#pragma once

#include <memory>

namespace adl {

class TADLAO;
class TADLBaseSession;
class TADLSQLParams;
class TADLSQLUnion;

std::unique_ptr<TADLAO> BuildQueryTree(TADLSQLUnion& query, TADLBaseSession* session, TADLSQLParams* params);

}  // namespace adl
