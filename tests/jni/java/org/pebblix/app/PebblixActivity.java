package org.pebblix.app;

/** The app's main activity as far as the native side knows it: the callbacks it makes into the library. */
public class PebblixActivity {
    public native void videoReward();
    public native void loginOK(String code);
    public native void loginCancel();
    public native void loginFaild();
    public native void bannerReady();
    public native void videoReady();
}
