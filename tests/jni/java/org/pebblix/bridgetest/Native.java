package org.pebblix.bridgetest;

/** Test-only entries of the module's test library: the headless engine, driven frame by frame from Java. */
final class Native {
    private Native() {}

    static native void setUp();
    static native void stepFrames(int frames);
    static native void tearDown();
    static native boolean bridgeIsJni();
    static native String[] callEveryMethod(String text);
    static native boolean[] callMissing();
    static native boolean videoIsReady();
    static native boolean loginAvailable();
    static native String appVersion();
    static native String appVersionFromNativeThread();
    static native void copyText(byte[] utf8);
    static native void recordCallbacks();
    static native void stopRecording();
    static native int recordedCount();
    static native boolean recordedOffMainThread();
    static native byte[] lastLoginCode();
    static native boolean openPropDialogAndTapUse();
    static native String levelState();
    static native boolean openLoginDialogAndTapLogin();
    static native String waitForLogin(int seconds);
    static native String runningScene();
    static native boolean frameLoopStopped();
}
