package org.pebblix.testkit;

/** The Java tests' cases: one line a case, "N passed, N failed" last, exit status 1 on a failure. */
public final class Cases {
    private static int passed = 0;
    private static int failed = 0;

    private Cases() {}

    public interface Case {
        void run() throws Exception;
    }

    public static void check(boolean condition, String what) {
        if (!condition) throw new AssertionError(what);
    }

    public static void expectEqual(Object expected, Object actual, String what) {
        if (!expected.equals(actual)) throw new AssertionError(what + ": expected <" + expected + "> but was <" + actual + ">");
    }

    public static void run(String name, Case body) {
        try {
            body.run();
            ++passed;
            System.out.println("[ OK ] " + name);
        } catch (Throwable t) {
            ++failed;
            System.out.println("[FAIL] " + name + ": " + t);
        }
    }

    public static void finish() {
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
