package org.pebblix.gltest;

/** Test-only entries: the headless GL context and the game server the test stands in for, and what it checks. */
final class GlNative {
    private GlNative() {}

    static native boolean makeContext(int width, int height, int[] bits);
    static native String contextError();
    static native void destroyContext();
    static native int[] contextBits();
    static native boolean startServer(int seed);
    static native String runningScene();
    static native boolean introductionShown();
    static native boolean atRest();
    static native int movesLeft();
    static native float[] swapCells();
    static native float[] buttonPixel(String handler);
    static native String topDialog();
    static native float[] visibleSize();
    static native boolean frameLoopStopped();
    static native byte[] glFrame();
    static native byte[] softwareFrame();
    static native void writePng(String path, byte[] rgba, int width, int height);
    static native void tearDown();
}
