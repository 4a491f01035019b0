package org.pebblix.app;

/** The app's main activity as far as the native side knows it: the calls it makes into the library. */
public class PebblixActivity {
    /** Once the view is ready: the module's application object is made and launches. */
    public native void startEngine();
    public native void enterBackground();
    public native void enterForeground();

    public native void videoReward();
    public native void loginOK(String code);
    public native void loginCancel();
    public native void loginFaild();
    public native void bannerReady();
    public native void videoReady();
}
