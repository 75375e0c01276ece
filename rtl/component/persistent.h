// TPersistent: the base of objects that can copy their state from another
// object (Assign), such as string lists, parameter objects and components.
//
// Assign(source) asks the source to copy itself into this object (AssignTo);
// when neither side knows the other's class it raises EConvertError
// "Cannot assign a <source class> to a <target class>".
#pragma once

#include <functional>

namespace rtl {

class TPersistent {
public:
  virtual ~TPersistent();

  virtual void Assign(const TPersistent& source);
  // The platform's class name (the documented one for each subclass).
  virtual const char* ClassName() const { return "TPersistent"; }

protected:
  virtual void AssignTo(TPersistent& dest) const;
};

// An event with the object that raised it.
using TNotifyEvent = std::function<void(TPersistent* sender)>;

}  // namespace rtl
