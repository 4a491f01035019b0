package org.pebblix.app;

/** The app's main activity as far as the native side knows it: the calls it makes into the library. */
public class PebblixActivity {
    /** Once the view is ready: the module's application object is made and launches. */
    public native void startEngine();
    public native void enterBackground();
    public native void enterForeground();

    /** The GL view: the context bits to ask for (red, green, blue, alpha, depth, stencil). */
    public native int[] contextAttributes();
    /** Before startEngine: the content's folder and the writable folder. */
    public native void setFolders(String content, String writable);
    /** On the GL thread: a new context (GL objects made again), its size in pixels, one frame. */
    public native boolean surfaceCreated();
    public native void surfaceChanged(int width, int height);
    public native void drawFrame();
    /** From any thread; delivered in the next frame. Positions in view pixels, origin top-left. */
    public native void touchBegan(int id, float x, float y);
    public native void touchesMoved(int[] ids, float[] xs, float[] ys);
    public native void touchEnded(int id, float x, float y);
    public native void touchesCancelled(int[] ids, float[] xs, float[] ys);
    public native void backKey();

    public native void videoReward();
    public native void loginOK(String code);
    public native void loginCancel();
    public native void loginFaild();
    public native void bannerReady();
    public native void videoReady();
}
