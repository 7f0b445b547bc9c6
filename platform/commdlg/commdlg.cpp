#include "commdlg/commdlg.h"

namespace kv::commdlg {

void Start() {
  RegisterGridClasses();
  RegisterFieldClasses();
}

}  // namespace kv::commdlg
