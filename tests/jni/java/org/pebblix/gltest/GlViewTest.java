package org.pebblix.gltest;

import java.io.File;
import java.nio.file.Files;
import java.util.Arrays;
import java.util.function.BooleanSupplier;

import org.pebblix.app.PebblixActivity;

import static org.pebblix.testkit.Cases.*;

/**
 * The game's whole life through the GL view's entries, in a real Java VM, on a real OpenGL ES 2 context
 * (Mesa's software driver through EGL, headless, made current on this thread as the phone's GL thread has
 * it). The activity's natives are called as a GL view calls them: folders, surface created and resized,
 * the engine started, frames; touches by id in view pixels, the back key, pause and resume with the
 * context lost and made again. Last the GL view's frame is compared with the software renderer's frame of
 * the same state. Prints one line a case and "N passed, N failed" last; exits 1 on a failure.
 */
public final class GlViewTest {
    private static final int WIDTH = 1080;
    private static final int HEIGHT = 2338;
    private static final PebblixActivity activity = new PebblixActivity();
    private static int frames = 0;
    private static String screenshots = null;

    /** Runs frames until `done` holds; false when it did not within the seconds given. */
    static boolean framesUntil(BooleanSupplier done, int seconds) {
        long end = System.nanoTime() + seconds * 1_000_000_000L;
        while (!done.getAsBoolean()) {
            if (System.nanoTime() > end) return false;
            activity.drawFrame();
            ++frames;
        }
        return true;
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) activity.drawFrame();
        frames += n;
    }

    /** Runs frames for that many seconds. */
    static void runFor(double seconds) {
        long end = System.nanoTime() + (long) (seconds * 1e9);
        framesUntil(() -> System.nanoTime() > end, (int) Math.ceil(seconds) + 1);
    }

    /** Presses back every quarter of a second until no dialog is open; false when one still is. */
    static boolean closeDialogsWithBack(int seconds) {
        return framesUntil(() -> {
            if (GlNative.topDialog().isEmpty()) return true;
            activity.backKey();
            runFor(0.25);
            return false;
        }, seconds);
    }

    static void tap(int id, float x, float y) {
        activity.touchBegan(id, x, y);
        frames(1);
        activity.touchEnded(id, x, y);
        frames(1);
    }

    /** The GL view's last frame against the software renderer's frame of the same state. */
    static void compareFrames(int width, int height, String name) {
        byte[] gl = GlNative.glFrame();
        byte[] software = GlNative.softwareFrame();
        check(gl.length == width * height * 4 && software.length == gl.length, "frame sizes");
        long sum = 0;
        long far = 0;
        long lit = 0;
        int pixels = width * height;
        for (int i = 0; i < pixels; ++i) {
            int worst = 0;
            for (int c = 0; c < 4; ++c) {
                int delta = Math.abs((gl[i * 4 + c] & 0xff) - (software[i * 4 + c] & 0xff));
                if (c < 3) sum += delta;
                worst = Math.max(worst, delta);
            }
            if (worst > 48) ++far;
            if ((gl[i * 4] & 0xff) + (gl[i * 4 + 1] & 0xff) + (gl[i * 4 + 2] & 0xff) > 60) ++lit;
        }
        double mean = (double) sum / (pixels * 3.0);
        double farShare = (double) far / pixels;
        System.out.printf("%dx%d GL view against the software renderer after %d frames: mean difference %.3f per"
                + " channel, %.4f%% of the pixels far off%n", width, height, frames, mean, farShare * 100.0);
        if (screenshots != null) {
            new File(screenshots).mkdirs();
            GlNative.writePng(screenshots + "/" + name + "-gl-frame.png", gl, width, height);
            GlNative.writePng(screenshots + "/" + name + "-software-frame.png", software, width, height);
        }
        check(lit > pixels / 4, "the frame is mostly dark: " + lit + " lit pixels");
        check(mean < 1.0, "mean difference " + mean);
        check(farShare < 0.002, "far-off share " + farShare);
    }

    static boolean newContext() {
        if (!GlNative.makeContext(WIDTH, HEIGHT, activity.contextAttributes())) return false;
        return activity.surfaceCreated();
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("pebblix_module_gltest");
        String content = System.getenv("PEBBLIX_CONTENT_DIR");
        File writable = Files.createTempDirectory("pebblix-glview").toFile();
        screenshots = args.length > 0 ? args[0] : null;

        run("the view asks for red, green, blue and alpha 8, depth 24, stencil 8 and gets them", () -> {
            int[] wanted = activity.contextAttributes();
            check(Arrays.equals(wanted, new int[] {8, 8, 8, 8, 24, 8}), "asked for " + Arrays.toString(wanted));
            check(GlNative.makeContext(WIDTH, HEIGHT, wanted), GlNative.contextError());
            int[] got = GlNative.contextBits();
            check(got[4] >= 24 && got[5] >= 8 && got[3] >= 8, "got " + Arrays.toString(got));
        });

        run("the surface is made, sized and started, and the loading scene leads to a level", () -> {
            check(GlNative.startServer(17), "the game server did not start");
            activity.setFolders(content, writable.getPath() + "/");
            check(activity.surfaceCreated(), "surface created");
            activity.surfaceChanged(WIDTH, HEIGHT);
            activity.startEngine();
            check(framesUntil(() -> GlNative.runningScene().equals("GameScene"), 90),
                    "still " + GlNative.runningScene() + " after " + frames + " frames");
            // The level's start: an introduction is touched away, away from its box.
            check(framesUntil(() -> {
                if (GlNative.introductionShown()) tap(9, 10f, HEIGHT - 10f);
                return GlNative.atRest();
            }, 90), "the first move was not handed over");
        });

        run("the back key closes the first envelope once its close button shows, not before", () -> {
            check(GlNative.topDialog().equals("NewbieHongBaoLayer"), "over the level: " + GlNative.topDialog());
            activity.backKey();
            frames(3);
            check(GlNative.topDialog().equals("NewbieHongBaoLayer"), "closed before its close button showed");
            // Back again every quarter of a second until the corner button has shown.
            check(closeDialogsWithBack(90), GlNative.topDialog() + " is still open");
            check(framesUntil(GlNative::atRest, 120), "the level is not at rest");
        });

        run("two cells tapped through the touch entries play a move", () -> {
            int moves = GlNative.movesLeft();
            float[] cells = GlNative.swapCells();
            check(cells.length == 4, "no swap on the board");
            tap(1, cells[0], cells[1]);
            tap(2, cells[2], cells[3]);
            check(framesUntil(() -> GlNative.movesLeft() == moves - 1, 120), "no move was played");
            check(framesUntil(GlNative::atRest, 180), "the move did not come to rest");
            // The envelope offered again at the hand-over goes the same way.
            check(closeDialogsWithBack(90), GlNative.topDialog() + " is still open");
        });

        run("a touch that moves and is cancelled plays nothing", () -> {
            check(GlNative.topDialog().isEmpty(), GlNative.topDialog() + " is open over the board");
            int moves = GlNative.movesLeft();
            float[] cells = GlNative.swapCells();
            check(cells.length == 4, "no swap on the board");
            activity.touchBegan(4, cells[0], cells[1]);
            frames(1);
            activity.touchesMoved(new int[] {4}, new float[] {cells[0] + 3f}, new float[] {cells[1] + 2f});
            frames(1);
            activity.touchesCancelled(new int[] {4}, new float[] {cells[0] + 3f}, new float[] {cells[1] + 2f});
            frames(30);
            check(GlNative.movesLeft() == moves, "moves " + GlNative.movesLeft() + " instead of " + moves);
            check(GlNative.atRest(), "the board is not at rest");
        });

        run("the back key closes the settings window the gear opened", () -> {
            float[] gear = GlNative.buttonPixel("settingBtnTouchUpInside");
            check(gear.length == 2, "no gear");
            tap(5, gear[0], gear[1]);
            check(framesUntil(() -> !GlNative.topDialog().isEmpty(), 60), "the gear opened nothing");
            String opened = GlNative.topDialog();
            check(opened.equals("SettingLayer"), "the gear opened " + opened);
            frames(60);
            activity.backKey();
            check(framesUntil(() -> GlNative.topDialog().isEmpty(), 60), opened + " is still open");
            frames(30);
            // With nothing open the back key leaves the level as it is.
            activity.backKey();
            frames(5);
            check(GlNative.runningScene().equals("GameScene") && GlNative.topDialog().isEmpty(), "the level changed");
        });

        run("pause stops the frames; resume on a new context draws them again", () -> {
            activity.enterBackground();
            check(GlNative.frameLoopStopped(), "frames still run");
            GlNative.destroyContext();
            check(newContext(), "surface created again: " + GlNative.contextError());
            activity.surfaceChanged(WIDTH, HEIGHT);
            activity.enterForeground();
            check(!GlNative.frameLoopStopped(), "frames do not run");
            frames(20);
            check(framesUntil(GlNative::atRest, 120), "the level is not at rest");
        });

        run("the GL view's frame is the software renderer's frame of the same state", () -> {
            frames(1);
            compareFrames(WIDTH, HEIGHT, "jni");
        });

        run("a surface of another shape shows the design's full height and as much width as it has", () -> {
            activity.surfaceChanged(1080, 1920);
            frames(2);
            float[] visible = GlNative.visibleSize();
            check(visible[1] == 2338f, "visible height " + visible[1]);
            check(Math.abs(visible[0] - 1080f * 2338f / 1920f) < 0.5f, "visible width " + visible[0]);
            compareFrames(1080, 1920, "jni-wide");
        });

        GlNative.tearDown();
        finish();
    }
}
