package org.pebblix.bridgetest;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

import org.pebblix.app.PebblixActivity;

import static org.pebblix.testkit.Cases.*;
import org.pebblix.app.PellUtils;

/**
 * The JNI bridge inside a real Java VM. Loads the module's test library (whose load hook installs the JNI
 * bridge), drives the native side through {@link Native}, and checks what reaches the Java helper class
 * and what comes back. Prints one line a case and "N passed, N failed" last; exits 1 on a failure.
 */
public final class BridgeTest {
    private static final String UNICODE = "红包 to 微信 🧧😀 é ß end";
    private static final PebblixActivity activity = new PebblixActivity();

    public static void main(String[] args) throws Exception {
        System.loadLibrary("pebblix_module_test");
        Native.setUp();

        run("the library installs the JNI bridge when it is loaded", () -> check(Native.bridgeIsJni(), "bridge"));

        run("every method of the table is called with its literal signature", () -> {
            PellUtils.takeCalls();
            String[] lines = Native.callEveryMethod(UNICODE);
            List<String> calls = PellUtils.takeCalls();
            List<String> expected = Arrays.asList("getVersion", "skipMarket", "bannerLoad", "bannerRemove",
                    "bannerHide", "bannerShow", "interstitialLoad", "interstitialShow", "videoLoad", "videoIsReady",
                    "videoShow", "nativeLoad", "nativeHide", "nativeShow", "nativeRemove", "wechatAvailable",
                    "wechatLogin", "wechatShare " + UNICODE + " true", "appShare " + UNICODE,
                    "setClipboard " + UNICODE, "scheduleLocalNotification " + UNICODE,
                    "scheduleLocalNotificationOnce " + UNICODE + " " + UNICODE + " 7",
                    "cancelLocalNotification " + UNICODE, "cancelLocalNotification");
            expectEqual(expected, calls, "calls");
            expectEqual(24, lines.length, "answers");
            for (String line : lines) check(line.contains(" ok"), "answered: " + line);
            expectEqual("getVersion ()Ljava/lang/String; ok 3.1.4", lines[0], "version text");
            expectEqual("videoIsReady ()Ljava/lang/String; ok 1", lines[9], "ready text");
        });

        run("the answers are used: only \"1\" is ready or available, the version text is the app's", () -> {
            for (String[] c : new String[][] {{"1", "true"}, {"0", "false"}, {"true", "false"}, {"11", "false"},
                                              {"", "false"}}) {
                PellUtils.videoReady = c[0];
                PellUtils.wechat = c[0];
                expectEqual(Boolean.valueOf(c[1]), Native.videoIsReady(), "video ready for \"" + c[0] + "\"");
                expectEqual(Boolean.valueOf(c[1]), Native.loginAvailable(), "login available for \"" + c[0] + "\"");
            }
            PellUtils.videoReady = "1";
            PellUtils.wechat = "1";
            PellUtils.version = "2.7.0 测试版";
            expectEqual("2.7.0 测试版", Native.appVersion(), "version");
            expectEqual("2.7.0 测试版", Native.appVersionFromNativeThread(), "version from a native thread");
            PellUtils.version = "3.1.4";
        });

        run("a method that cannot be found or that throws answers false and leaves no exception", () -> {
            boolean[] answers = Native.callMissing();
            expectEqual("[false, false, false, false, false]", Arrays.toString(answers), "answers, then pending");
            PellUtils.failVersion = true;
            String version = Native.appVersion();
            PellUtils.failVersion = false;
            expectEqual("1.0", version, "version when getVersion throws");
            PellUtils.takeCalls();
        });

        run("Chinese and emoji texts cross both ways byte for byte", () -> {
            Native.copyText(UNICODE.getBytes(StandardCharsets.UTF_8));
            expectEqual(List.of("setClipboard " + UNICODE), PellUtils.takeCalls(), "native to Java");
            Native.recordCallbacks();
            activity.loginOK(UNICODE);
            Native.stepFrames(1);
            byte[] back = Native.lastLoginCode();
            Native.stopRecording();
            check(Arrays.equals(UNICODE.getBytes(StandardCharsets.UTF_8), back),
                  "Java to native: " + new String(back, StandardCharsets.UTF_8));
        });

        run("callbacks from several Java threads reach their delegates on the main thread in the next frame", () -> {
            Native.recordCallbacks();
            List<Thread> threads = new ArrayList<>();
            for (int i = 0; i < 8; ++i) {
                final int n = i;
                Thread t = new Thread(() -> {
                    activity.videoReward();
                    activity.loginOK("code-" + n);
                    activity.loginCancel();
                    activity.loginFaild();
                    activity.bannerReady();
                    activity.videoReady();
                });
                threads.add(t);
                t.start();
            }
            for (Thread t : threads) t.join();
            expectEqual(0, Native.recordedCount(), "delivered before a frame");
            Native.stepFrames(1);
            int delivered = Native.recordedCount();
            Native.stopRecording();
            expectEqual(32, delivered, "delivered in the next frame");
            check(!Native.recordedOffMainThread(), "every delegate ran on the main thread");
        });

        run("a rewarded video driven from Java goes through the prop dialog to the board", () -> {
            PellUtils.takeCalls();
            check(Native.openPropDialogAndTapUse(), "the use button could be tapped");
            List<String> calls = PellUtils.takeCalls();
            check(calls.contains("videoIsReady") && calls.contains("videoShow"), "calls: " + calls);
            Thread player = new Thread(activity::videoReward);
            player.start();
            player.join();
            Native.stepFrames(30);
            expectEqual("dialogs:; armed: 1", Native.levelState(), "after the reward");
        });

        run("a login driven from Java goes through the login dialog and the server to a stored user code", () -> {
            PellUtils.takeCalls();
            check(Native.openLoginDialogAndTapLogin(), "the login button could be tapped");
            check(PellUtils.takeCalls().contains("wechatLogin"), "wechatLogin was called");
            Thread platform = new Thread(() -> activity.loginOK("jni-login-code"));
            platform.start();
            platform.join();
            String userCode = Native.waitForLogin(20);
            check(userCode.matches("-?[0-9]+"), "user code stored and the dialog closed: " + userCode);
        });

        run("the activity starts the engine into the loading scene and takes it to the background and back", () -> {
            activity.startEngine();
            // One frame: the scene change sends the status request, so only a later frame can take its
            // reply (on to the level) and the loading scene is sure to be running now.
            Native.stepFrames(1);
            expectEqual("LoadingScene", Native.runningScene(), "first scene");
            activity.enterBackground();
            check(Native.frameLoopStopped(), "the frame loop stops in the background");
            activity.enterForeground();
            check(!Native.frameLoopStopped(), "and runs again in the foreground");
            Native.stepFrames(3);
        });

        Native.tearDown();
        finish();
    }
}
