// The process entry: hands the process to UIKit with AppDelegate as the application delegate and
// returns UIKit's status. It reads nothing and decides nothing.

#include "shell/AppDelegate.h"

#include "foundation/AutoreleasePool.h"
#include "foundation/NSStringFromClass.h"
#include "os/UIApplicationMain.h"

int main(int argc, char* argv[]) {
    int status;
    {
        foundation::AutoreleasePool pool;
        // The name comes from the class itself, so renaming the class renames what UIKit receives.
        objc::Ref<foundation::NSString> appDelegateClassName = foundation::NSStringFromClass(AppDelegate::class_());
        status = uikit::UIApplicationMain(argc, argv, nullptr, appDelegateClassName);
        appDelegateClassName.reset();
    }
    return status;
}
