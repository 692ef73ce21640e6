/*
 * Defines UIApplicationMain, which takes its four arguments unnamed and returns 0.
 */
#include "UIApplicationMain.h"
namespace uikit {
int UIApplicationMain(int, char**, objc::Ref<foundation::NSString>, objc::Ref<foundation::NSString>) { return 0; }
}
