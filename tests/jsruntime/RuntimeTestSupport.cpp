/*
 * Registers ScriptedBridgeDelegate's sourceURLForBridge so that message sends can reach it.
 */
#include "RuntimeTestSupport.h"

OBJC_IMPLEMENT_CLASS(ScriptedBridgeDelegate, objc::NSObject) {
    cls.addMethod(sel::sourceURLForBridge, &ScriptedBridgeDelegate::sourceURLForBridge);
}
