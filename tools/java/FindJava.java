// Proves that the Java runtime found on PATH can run the program's Java tools: a runtime older
// than these class files stops with UnsupportedClassVersionError.
public final class FindJava {
    private FindJava() {}

    public static void main(String[] args) {
        System.out.println(System.getProperty("java.version") + " " + System.getProperty("java.home"));
    }
}
