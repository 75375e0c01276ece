// The operator tree of a query expression: each SELECT's own tree, one
// union operator per UNION, EXCEPT or INTERSECT (CORRESPONDING BY columns
// matched by name), and at the root of a set operation the statement's
// ORDER BY.
#pragma once

#include <memory>

namespace adl {

class TADLAO;
class TADLBaseSession;
class TADLSQLParams;
struct TADLQueryDescription;

std::unique_ptr<TADLAO> BuildQueryTree(TADLQueryDescription& query, TADLBaseSession* session, TADLSQLParams* params);

}  // namespace adl
