package org.pebblix.app;

import java.util.ArrayList;
import java.util.List;

/** The app's helper class as the native side calls it: records every call and gives settable answers. */
public final class PellUtils {
    public static volatile String version = "3.1.4";
    public static volatile String videoReady = "1";
    public static volatile String wechat = "1";
    /** When set, getVersion throws instead of answering. */
    public static volatile boolean failVersion = false;

    private static final List<String> calls = new ArrayList<>();

    private PellUtils() {}

    private static synchronized void record(String call) { calls.add(call); }

    public static synchronized List<String> takeCalls() {
        List<String> taken = new ArrayList<>(calls);
        calls.clear();
        return taken;
    }

    public static String getVersion() {
        record("getVersion");
        if (failVersion) throw new IllegalStateException("no version");
        return version;
    }
    public static void skipMarket() { record("skipMarket"); }
    public static void bannerLoad() { record("bannerLoad"); }
    public static void bannerRemove() { record("bannerRemove"); }
    public static void bannerHide() { record("bannerHide"); }
    public static void bannerShow() { record("bannerShow"); }
    public static void interstitialLoad() { record("interstitialLoad"); }
    public static void interstitialShow() { record("interstitialShow"); }
    public static void videoLoad() { record("videoLoad"); }
    public static String videoIsReady() { record("videoIsReady"); return videoReady; }
    public static void videoShow() { record("videoShow"); }
    public static void nativeLoad() { record("nativeLoad"); }
    public static void nativeHide() { record("nativeHide"); }
    public static void nativeShow() { record("nativeShow"); }
    public static void nativeRemove() { record("nativeRemove"); }
    public static String wechatAvailable() { record("wechatAvailable"); return wechat; }
    public static void wechatLogin() { record("wechatLogin"); }
    public static void wechatShare(String text, boolean timeline) { record("wechatShare " + text + " " + timeline); }
    public static void appShare(String text) { record("appShare " + text); }
    public static void setClipboard(String text) { record("setClipboard " + text); }
    public static void scheduleLocalNotification(String text) { record("scheduleLocalNotification " + text); }
    public static void scheduleLocalNotificationOnce(String title, String text, int seconds) {
        record("scheduleLocalNotificationOnce " + title + " " + text + " " + seconds);
    }
    public static void cancelLocalNotification(String text) { record("cancelLocalNotification " + text); }
    public static void cancelLocalNotification() { record("cancelLocalNotification"); }
}
